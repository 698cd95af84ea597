// The guard service on its own: what it catches, what it reports, nesting, stack overflows,
// and that it leaves the thread as it found it.
#include "platform/guard.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <csignal>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#endif

namespace {

using tavren::platform::FaultRecord;
using tavren::platform::runGuarded;

// The component pointer is kept as it comes, not copied as text, so the name must outlive the
// report; the tests pass string literals. The fault record is stored by value.
struct Reported {
    const char* component;
    FaultRecord fault;
};
// One list per thread, so faults on several threads need no lock. A worker's list dies with its
// thread, which is why worker tests copy it out before they end.
thread_local std::vector<Reported> reports;

void remember(const char* component, const FaultRecord& fault) {
    reports.push_back({component, fault});
}

// runGuarded takes a plain function pointer and a void* context, so the body's address travels as
// the context and a captureless lambda casts it back to its real type. The body is a by-value
// parameter and lives in this frame for the whole call. The result is true when the body ran to
// its end, false when a fault cut it short.
template <class Body>
bool guarded(const char* component, Body body) {
    return runGuarded(
        component, [](void* context) { (*static_cast<Body*>(context))(); }, &body, &remember);
}

// Volatile twice over: the pointer must be read at run time, so the compiler can't conclude that
// it is null, and the store through it can't be dropped.
volatile int* volatile nowhere = nullptr;
volatile int divisor = 0;
// Depth starts at 0 and only grows, so it doesn't meet -1 before the stack runs out. Being
// volatile, it keeps the compiler from treating the recursion as endless.
volatile int depthLimit = -1;

// Without the sanitizer exemption an instrumented build could report the bad access itself instead
// of letting the processor fault.
__attribute__((noinline, no_sanitize("address", "undefined"))) void writeNowhere() {
    *nowhere = 7;
}

__attribute__((noinline, no_sanitize("undefined"))) int divideByZero() {
    const int d = divisor;
    return 100 / d;
}

// Each level takes at least 512 bytes, and reading the frame after the inner call keeps the
// recursion from becoming a loop that uses no stack.
[[gnu::noinline]] int recurse(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth == depthLimit) return 0;
    return recurse(depth + 1) + frame[0];
}

void overflowStack() {
    // The assignment is skipped when the recursion faults, so the limit stays at -1 and the next
    // call overflows again.
    depthLimit = recurse(0);
}

class GuardTest : public ::testing::Test {
protected:
    // The main thread's list outlives each test, so reports of an earlier one would be counted
    // here.
    void SetUp() override { reports.clear(); }
};

// The code is the one the report must carry; the same Windows-style values are expected on every
// system.
struct FaultCase {
    const char* name;
    void (*raise)();
    std::uint32_t code;
};

const FaultCase kFaultCases[] = {
    {"null write", [] { writeNowhere(); }, 0xC0000005u},
    {"integer division by zero", [] { divisor = divideByZero(); }, 0xC0000094u},
    {"illegal instruction", [] { __builtin_trap(); }, 0xC000001Du},
    {"stack overflow", [] { overflowStack(); }, 0xC00000FDu},
    {"C++ exception", [] { throw std::runtime_error("thrown"); }, 0xE06D7363u},
};

#ifndef _WIN32
// Signals sent to the thread rather than raised by the processor.
const FaultCase kSentSignalCases[] = {
    {"SIGSEGV sent", [] { std::raise(SIGSEGV); }, 0xC0000005u},
    {"SIGFPE sent", [] { std::raise(SIGFPE); }, 0xC0000094u},
    {"SIGILL sent", [] { std::raise(SIGILL); }, 0xC000001Du},
    {"SIGBUS sent", [] { std::raise(SIGBUS); }, 0x80000002u},
    {"SIGTRAP sent", [] { std::raise(SIGTRAP); }, 0x80000003u},
};
#endif

// Runs each case in its own guard and checks that control came back, that the rest of the body was
// skipped, and that exactly one report names the component, code and thread.
void expectEachBecomesAReturnWithOneReport(const FaultCase* begin, const FaultCase* end) {
    for (const FaultCase* at = begin; at != end; ++at) {
        const FaultCase& c = *at;
        SCOPED_TRACE(c.name);
        reports.clear();
        bool afterFault = false;
        EXPECT_FALSE(guarded("Case", [&] {
            c.raise();
            afterFault = true;
        }));
        EXPECT_FALSE(afterFault);
        // Returns from this function on a mismatch, since reports[0] may not exist; the cases
        // after it are then not run.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_STREQ(reports[0].component, "Case");
        EXPECT_EQ(reports[0].fault.code, c.code);
        EXPECT_EQ(reports[0].fault.threadId, tavren::platform::currentThreadId());
        // A C++ exception is exempt: only the other kinds must give a nonzero address.
        if (c.code != 0xE06D7363u) {
            EXPECT_NE(reports[0].fault.address, 0u);
        }
    }
}

TEST_F(GuardTest, EachFaultBecomesAReturnWithOneReport) {
    expectEachBecomesAReturnWithOneReport(std::begin(kFaultCases), std::end(kFaultCases));
}

TEST_F(GuardTest, EachSentSignalBecomesAReturnWithOneReport) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no signals sent to a thread: raise() there calls the run-time's "
                    "own handler table and raises no exception a guard could see";
#else
    expectEachBecomesAReturnWithOneReport(std::begin(kSentSignalCases), std::end(kSentSignalCases));
#endif
}

TEST_F(GuardTest, CompletedBodyReportsNothing) {
    int ran = 0;
    EXPECT_TRUE(guarded("Case", [&] { ++ran; }));
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(reports.empty());
}

// One overflow could be survived by luck of a fresh stack. Repeating it shows that whatever the
// first one used up, such as the stack's guard page on Windows, is ready again, and the small body
// between shows that ordinary work still runs.
TEST_F(GuardTest, StackOverflowIsSurvivedAndCaughtAgain) {
    for (int round = 0; round < 3; ++round) {
        EXPECT_FALSE(guarded("Overflow", overflowStack)) << "round " << round;
        int sum = 0;
        EXPECT_TRUE(guarded("After", [&] { sum = 1 + 2; }));
        EXPECT_EQ(sum, 3);
    }
    ASSERT_EQ(reports.size(), 3u);
    for (const Reported& r : reports)
        EXPECT_EQ(r.fault.code, 0xC00000FDu);
}

TEST_F(GuardTest, GuardsNestAndTheInnermostCatches) {
    bool outerFinished = false;
    bool innerResult = true;
    // The outer body completes, because the inner guard turns the fault into a plain false return.
    EXPECT_TRUE(guarded("Outer", [&] {
        innerResult = guarded("Inner", writeNowhere);
        outerFinished = true;
    }));
    EXPECT_FALSE(innerResult);
    EXPECT_TRUE(outerFinished);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_STREQ(reports[0].component, "Inner");

    // After the inner guard returned, the outer one catches again.
    reports.clear();
    EXPECT_FALSE(guarded("Outer", [&] {
        guarded("Inner", [] {});
        writeNowhere();
    }));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_STREQ(reports[0].component, "Outer");
}

// A report that faults must neither escape nor start another report without end. It is tried after
// a processor fault and after a C++ exception, and a normal guarded call must still work
// afterwards.
TEST_F(GuardTest, FaultInsideTheReportIsDiscarded) {
    const auto faultyReport = [](const char*, const FaultRecord&) { writeNowhere(); };
    EXPECT_FALSE(runGuarded(
        "Case", [](void*) { writeNowhere(); }, nullptr, faultyReport));
    EXPECT_FALSE(runGuarded(
        "Case", [](void*) { throw 1; }, nullptr, faultyReport));
    EXPECT_TRUE(guarded("After", [] {}));
}

TEST_F(GuardTest, CallersFloatingPointEnvironmentIsRestoredAfterAFault) {
    const int rounding = std::fegetround();
    EXPECT_FALSE(guarded("Case", [] {
        // The body changes the rounding mode and faults before it could put it back, so only the
        // guard can restore it.
        std::fesetround(FE_TOWARDZERO);
        writeNowhere();
    }));
    EXPECT_EQ(std::fegetround(), rounding);
}

TEST_F(GuardTest, WorkerThreadsAreGuardedWithTheirOwnIdentity) {
    std::vector<Reported> workerReports;
    std::thread worker([&] {
        guarded("Worker", overflowStack);
        guarded("Worker", writeNowhere);
        // Copied on the worker itself, since the name refers to a different list on each thread.
        workerReports = reports;
    });
    worker.join();
    ASSERT_EQ(workerReports.size(), 2u);
    EXPECT_EQ(workerReports[0].fault.code, 0xC00000FDu);
    EXPECT_EQ(workerReports[1].fault.code, 0xC0000005u);
    EXPECT_NE(workerReports[0].fault.threadId, tavren::platform::currentThreadId());
    EXPECT_EQ(workerReports[0].fault.threadId, workerReports[1].fault.threadId);
}

#ifndef _WIN32
// A host that gave its thread an alternate signal stack of its own finds it in place after
// guarded calls, faults included, whether it is large enough for the handler or not.
TEST_F(GuardTest, AHostsOwnAlternateStackIsStillItsOwnAfterGuardedCalls) {
    // Both sizes must give the same result.
    for (const std::size_t bytes : {std::size_t{16 * 1024}, std::size_t{64 * 1024}}) {
        SCOPED_TRACE(std::to_string(bytes / 1024) + " KiB");
        std::vector<char> hostStack(bytes);
        stack_t after{};
        std::vector<Reported> workerReports;
        bool completed = false;
        // A fresh thread, so that its first guarded call finds the host's stack.
        std::thread worker([&] {
            stack_t own{};
            own.ss_sp = hostStack.data();
            own.ss_size = hostStack.size();
            ASSERT_EQ(sigaltstack(&own, nullptr), 0);
            guarded("Worker", writeNowhere);
            guarded("Worker", overflowStack);
            completed = guarded("Worker", [] {});
            guarded("Outer", [] { guarded("Inner", writeNowhere); });
            // Read back before the stack is switched off below, or it would show as disabled.
            sigaltstack(nullptr, &after);
            workerReports = reports;
            // Detached before the thread ends, so the thread no longer refers to the test's
            // buffer.
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        });
        worker.join();
        EXPECT_EQ(after.ss_sp, hostStack.data());
        EXPECT_EQ(after.ss_size, bytes);
        EXPECT_EQ(after.ss_flags & SS_DISABLE, 0);
        EXPECT_TRUE(completed);
        // Five guarded calls at two levels leave three reports: the null write, the overflow and
        // the inner fault. The completed call and the outer guard add none.
        ASSERT_EQ(workerReports.size(), 3u);
        EXPECT_EQ(workerReports[0].fault.code, 0xC0000005u);
        EXPECT_EQ(workerReports[1].fault.code, 0xC00000FDu);
        EXPECT_STREQ(workerReports[2].component, "Inner");
    }
}
#endif

} // namespace
