// Faults outside every guard are none of the plug-in's business: they reach whatever handler
// the host had installed before it loaded the plug-in, or the system's default action. Each
// case runs in a fresh child process, since it ends that process. The Windows side of
// forwarding_test.cpp, case for case.
#include "tests/shield/plugin_in_use.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <thread>

namespace {

volatile int* volatile nowhere = nullptr;
volatile int divisor = 0;

__attribute__((noinline)) void writeNowhere() {
    *nowhere = 7;
}

__attribute__((noinline)) void divideByZero() {
    const int d = divisor;
    divisor = 100 / d;
}

constexpr int kHostFilterExit = 42;
constexpr int kHostVectoredExit = 44;

// The exit code tells which fault arrived and that the host's own filter ran.
LONG WINAPI hostFilter(EXCEPTION_POINTERS* info) {
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    _exit(code == EXCEPTION_ACCESS_VIOLATION     ? kHostFilterExit
          : code == EXCEPTION_INT_DIVIDE_BY_ZERO ? kHostFilterExit + 1
                                                 : 1);
}

LONG WINAPI hostVectoredHandler(EXCEPTION_POINTERS* info) {
    if (info->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION)
        _exit(kHostVectoredExit);
    return EXCEPTION_CONTINUE_SEARCH;
}

class ForwardingTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // No crash dialog and no debugger for the child that is meant to end.
        SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    }
};

TEST_F(ForwardingTest, FaultOnAThreadThatLeftItsGuardsReachesTheHostHandler) {
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(&hostFilter);
            loadAndUsePlugin();
            writeNowhere();
        },
        ::testing::ExitedWithCode(kHostFilterExit), "");
}

TEST_F(ForwardingTest, FaultOnAThreadThatNeverEnteredAGuardReachesTheHostHandler) {
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(&hostFilter);
            loadAndUsePlugin();
            std::thread other(divideByZero);
            other.join();
        },
        ::testing::ExitedWithCode(kHostFilterExit + 1), "");
}

TEST_F(ForwardingTest, HostHandlerWithoutSigInfoIsCalledItsOwnWay) {
    GTEST_SKIP() << "a POSIX signal handler with or without siginfo; a Windows host's filter "
                    "always receives the exception record";
}

TEST_F(ForwardingTest, HostVectoredHandlerInstalledFirstStillSeesTheFault) {
    EXPECT_EXIT(
        {
            AddVectoredExceptionHandler(1, &hostVectoredHandler);
            loadAndUsePlugin();
            writeNowhere();
        },
        ::testing::ExitedWithCode(kHostVectoredExit), "");
}

TEST_F(ForwardingTest, WithoutAHostHandlerTheDefaultActionEndsTheProcess) {
    EXPECT_EXIT(
        {
            loadAndUsePlugin();
            writeNowhere();
        },
        ::testing::ExitedWithCode(static_cast<int>(EXCEPTION_ACCESS_VIOLATION)), "");
}

} // namespace
