// Faults outside every guard are none of the plug-in's business: they reach whatever handler
// the host had installed before it loaded the plug-in, or the default action. Each case runs in
// a fresh child process, since it ends that process.
#include "tests/shield/plugin_in_use.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <thread>

namespace {

// The pointer itself is volatile as well as the int, so the compiler has to load it at run time
// and cannot treat the write as a known null access and drop it.
volatile int* volatile nowhere = nullptr;
volatile int divisor = 0;

// The sanitizers are kept out so that the fault arrives as a real signal instead of being caught
// by their own checks first.
__attribute__((noinline, no_sanitize("address", "undefined"))) void writeNowhere() {
    *nowhere = 7;
}

__attribute__((noinline, no_sanitize("undefined"))) void divideByZero() {
    // Read from a volatile, so the zero is unknown when compiling and the division is really
    // carried out. On x86 an integer division by zero raises SIGFPE.
    const int d = divisor;
    divisor = 100 / d;
}

// The signal number is added to these bases. On Linux SIGSEGV is 11 and SIGFPE is 8, so the tests
// here expect 53 and 50 from this handler and 54 from the plain one.
constexpr int kSigInfoHandlerExit = 42;
constexpr int kPlainHandlerExit = 43;

void hostSigInfoHandler(int signal, siginfo_t* info, void*) {
    // The exit code tells which signal arrived and that the host's own handler ran.
    _exit(info != nullptr && info->si_signo == signal ? kSigInfoHandlerExit + signal : 1);
}

// Leaves by _exit, which may be called in a signal handler. Returning would run the faulting
// instruction again.
void hostPlainHandler(int signal) {
    _exit(kPlainHandlerExit + signal);
}

void installHostHandler(int signal, bool withSigInfo) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    // SA_SIGINFO tells the kernel which of the two handler fields is set and whether to pass
    // siginfo_t, so flag and field must change together.
    if (withSigInfo) {
        action.sa_sigaction = &hostSigInfoHandler;
        action.sa_flags = SA_SIGINFO;
    } else {
        action.sa_handler = &hostPlainHandler;
    }
    sigaction(signal, &action, nullptr);
}

// The process may start with a handler already in place, such as a sanitizer's for SIGSEGV, so the
// default has to be set explicitly.
void restoreDefault(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

class ForwardingTest : public ::testing::Test {
protected:
    // In this style the child runs the test program afresh instead of only forking, so it inherits
    // no threads or loaded plug-in state from the parent.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The host handler goes in before the plug-in is loaded, so that it is the one the plug-in finds
// and has to pass the fault on to. Exit code 53 shows that it did.
TEST_F(ForwardingTest, FaultOnAThreadThatLeftItsGuardsReachesTheHostHandler) {
    EXPECT_EXIT(
        {
            installHostHandler(SIGSEGV, true);
            loadAndUsePlugin();
            writeNowhere();
        },
        ::testing::ExitedWithCode(kSigInfoHandlerExit + SIGSEGV), "");
}

// The handler ends the whole process from the second thread, so join does not return when the test
// passes.
TEST_F(ForwardingTest, FaultOnAThreadThatNeverEnteredAGuardReachesTheHostHandler) {
    EXPECT_EXIT(
        {
            installHostHandler(SIGFPE, true);
            loadAndUsePlugin();
            std::thread other(divideByZero);
            other.join();
        },
        ::testing::ExitedWithCode(kSigInfoHandlerExit + SIGFPE), "");
}

// A handler set without SA_SIGINFO takes only the signal number, so the fault has to be passed on
// through the one-argument form.
TEST_F(ForwardingTest, HostHandlerWithoutSigInfoIsCalledItsOwnWay) {
    EXPECT_EXIT(
        {
            installHostHandler(SIGSEGV, false);
            loadAndUsePlugin();
            writeNowhere();
        },
        ::testing::ExitedWithCode(kPlainHandlerExit + SIGSEGV), "");
}

TEST_F(ForwardingTest, HostVectoredHandlerInstalledFirstStillSeesTheFault) {
    GTEST_SKIP() << "vectored exception handlers are a Windows mechanism; a Linux host has one "
                    "handler per signal, which the cases above cover";
}

// The child must die of the signal itself; an ordinary exit, whatever its code, does not satisfy
// KilledBySignal.
TEST_F(ForwardingTest, WithoutAHostHandlerTheDefaultActionEndsTheProcess) {
    EXPECT_EXIT(
        {
            restoreDefault(SIGSEGV);
            loadAndUsePlugin();
            writeNowhere();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
}

} // namespace
