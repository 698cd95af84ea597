// Guards on Linux: handlers for the fault signals run on a per-thread alternate stack, so that
// even a stack overflow can be handled; a fault inside a guard is reported there, on the
// faulting thread with its stack still intact, and the handler then jumps back to the guard's
// sigsetjmp point. The handler leaves the signal mask as it found it (see installHandlers), so
// the jump needs no mask saved or restored, which keeps the per-call cost to a few stores.
//
// What is allocated when:
// - once per process, on the first guarded call: the five signal handlers and a thread key;
// - once per thread, on that thread's first guarded call: a small state record and, unless the
//   thread already has an alternate signal stack of at least 32 KiB, a 64 KiB alternate stack
//   with a guard page (one mmap); both are released when the thread ends;
// - per guarded call: nothing (a jump buffer and the floating-point environment on the stack),
//   except on a thread whose host gave it a smaller alternate stack of its own (see AltStackUse).
#include "platform/guard.h"

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cfenv>
#include <new>

namespace tavren::platform {

void prepareFaultWriting() noexcept; // guard_files.cpp

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
constexpr int kSignalCount = sizeof(kFaultSignals) / sizeof(kFaultSignals[0]);
constexpr std::size_t kAltStackBytes = 64 * 1024;
// An alternate stack the host set up is kept when it is at least this large.
constexpr std::size_t kForeignAltStackMinimum = 32 * 1024;
// A fault this close to the stack's end or to the stack pointer is the stack running out.
constexpr std::uintptr_t kStackOverflowReach = 64 * 1024;

struct GuardFrame {
    const char* component = nullptr;
    FaultReport report = nullptr;
    GuardFrame* previous = nullptr;
    volatile sig_atomic_t reporting = 0; // a report is running for this frame
    std::fenv_t floatEnvironment{};
    sigjmp_buf jump;
};

// Whose alternate stack the fault handler runs on, decided on the thread's first guarded call.
// The alternate stack is per thread and the host may rely on its own (a runtime that reports its
// own stack overflows does), so the plug-in never takes a host's stack away for good:
// - HostsOwn: the host's is large enough for the handler and stays the only one;
// - OursForGood: the thread had none, so ours stays installed; nobody's is displaced;
// - LentPerCall: the host's is too small for the handler; ours is installed for each outermost
//   guarded call and the host's put back when the call returns, fault or not. A fault in the
//   host's own code between guarded calls finds the host's stack, as it expects.
enum class AltStackUse { HostsOwn, OursForGood, LentPerCall };

struct ThreadState {
    GuardFrame* innermost = nullptr; // [own thread, read by its signal handler]
    std::uintptr_t stackLow = 0;     // lowest usable address, guard area included
    void* altStack = nullptr;        // our mapping, null when the thread uses the host's
    std::size_t altStackBytes = 0;
    stack_t ours{}; // the usable part of the mapping, when there is one
    AltStackUse altStackUse = AltStackUse::HostsOwn;
};

// initial-exec: reading it in a signal handler must not make the loader allocate the thread's
// block for this library.
[[gnu::tls_model("initial-exec")]] thread_local ThreadState* threadState = nullptr;

pthread_once_t installOnce = PTHREAD_ONCE_INIT;
pthread_key_t stateKey;
bool stateKeyMade = false;
struct sigaction previousActions[kSignalCount];

int signalSlot(int signal) {
    for (int i = 0; i < kSignalCount; ++i)
        if (kFaultSignals[i] == signal) return i;
    return -1;
}

void releaseThreadState(void* value) {
    auto* state = static_cast<ThreadState*>(value);
    if (state == nullptr) return;
    if (state->altStack != nullptr) {
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == state->ours.ss_sp) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        }
        munmap(state->altStack, state->altStackBytes);
    }
    threadState = nullptr;
    delete state;
}

// The registers the fault interrupted: instruction and stack pointer.
std::uintptr_t instructionPointer(const void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

std::uintptr_t stackPointer(const void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.sp);
#else
    (void)uc;
    return 0;
#endif
}

bool isStackOverflow(const ThreadState& state, const siginfo_t* info, const void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const std::uintptr_t sp = stackPointer(context);
    const bool nearStackEnd = state.stackLow != 0 &&
                              address + kStackOverflowReach >= state.stackLow &&
                              address < state.stackLow + kStackOverflowReach;
    const bool nearStackPointer =
        sp != 0 && address + kStackOverflowReach >= sp && address < sp + 4096;
    return nearStackEnd || nearStackPointer;
}

std::uint32_t exceptionCode(int signal, const siginfo_t* info, const ThreadState& state,
                            const void* context) {
    switch (signal) {
    case SIGSEGV:
        return isStackOverflow(state, info, context) ? kStackOverflowCode : kAccessViolationCode;
    case SIGBUS:
        return 0x80000002u; // DATATYPE_MISALIGNMENT
    case SIGFPE:
        switch (info->si_code) {
        case FPE_INTOVF:
            return 0xC0000095u;
        case FPE_FLTDIV:
            return 0xC000008Eu;
        case FPE_FLTOVF:
            return 0xC0000091u;
        case FPE_FLTUND:
            return 0xC0000093u;
        case FPE_FLTRES:
            return 0xC000008Fu;
        case FPE_FLTINV:
            return 0xC0000090u;
        case FPE_FLTSUB:
            return 0xC000008Cu;
        default:
            return 0xC0000094u; // integer division by zero, and SIGFPE sent by someone
        }
    case SIGILL:
        return info->si_code == ILL_PRVOPC ? 0xC0000096u : 0xC000001Du;
    case SIGTRAP:
        return info->si_code == TRAP_TRACE ? 0x80000004u : 0x80000003u;
    default:
        return 0;
    }
}

// Like the Windows exception address: the instruction that raised it. A breakpoint leaves the
// instruction pointer after the one-byte int3, which Windows reports at the int3 itself.
std::uintptr_t faultAddress(int signal, const siginfo_t* info, const void* context) {
    std::uintptr_t address = instructionPointer(context);
    if (address == 0) return reinterpret_cast<std::uintptr_t>(info->si_addr);
#if defined(__x86_64__)
    if (signal == SIGTRAP && info->si_code == SI_KERNEL) --address;
#else
    (void)signal;
#endif
    return address;
}

// A fault nobody of ours asked for: it goes where it would have gone without the plug-in.
void forwardFault(int signal, siginfo_t* info, void* context) {
    const int slot = signalSlot(signal);
    if (slot < 0) return;
    struct sigaction& previous = previousActions[slot];
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
        const auto handler = previous.sa_sigaction;
        if ((previous.sa_flags & SA_RESETHAND) != 0)
            previous.sa_handler = SIG_DFL, previous.sa_flags = 0;
        handler(signal, info, context);
        return;
    }
    const bool sentBySomeone = info->si_code <= 0;
    if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) {
        // The system delivers a fault signal to an ignoring process with the default action.
        if (sentBySomeone) return;
    } else if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler != SIG_DFL) {
        const auto handler = previous.sa_handler;
        if ((previous.sa_flags & SA_RESETHAND) != 0) previous.sa_handler = SIG_DFL;
        handler(signal);
        return;
    }
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    // A processor fault happens again when the instruction is retried, now with the default
    // action and the true context; a sent signal or a breakpoint has to be raised again.
    if (sentBySomeone || signal == SIGTRAP) raise(signal);
}

void onFaultSignal(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    ThreadState* state = threadState;
    GuardFrame* frame = state != nullptr ? state->innermost : nullptr;
    if (frame == nullptr) {
        forwardFault(signal, info, context);
        errno = savedErrno;
        return;
    }
    FaultRecord fault;
    fault.code = exceptionCode(signal, info, *state, context);
    fault.address = faultAddress(signal, info, context);
    fault.threadId = currentThreadId();
    // The frame stays innermost while the report runs: a fault inside the report ends up here
    // again, the report is dropped and the guard still returns its neutral answer.
    if (frame->report != nullptr && frame->reporting == 0) {
        frame->reporting = 1;
        frame->report(frame->component, fault);
    }
    errno = savedErrno;
    siglongjmp(frame->jump, 1);
}

void installHandlers() {
    prepareFaultWriting();
    stateKeyMade = pthread_key_create(&stateKey, &releaseThreadState) == 0;
    struct sigaction action {};
    action.sa_sigaction = &onFaultSignal;
    sigemptyset(&action.sa_mask);
    // SA_NODEFER with an empty mask: the handler runs with the thread's own mask, so a fault
    // inside the report can be caught again and the jump out needs no mask restored.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kFaultSignals[i], &action, &previousActions[i]);
}

void findStackEnd(ThreadState& state) {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
    void* base = nullptr;
    std::size_t size = 0;
    std::size_t guard = 0;
    if (pthread_attr_getstack(&attributes, &base, &size) == 0 && base != nullptr) {
        pthread_attr_getguardsize(&attributes, &guard);
        const auto low = reinterpret_cast<std::uintptr_t>(base);
        state.stackLow = low > guard ? low - guard : low;
    }
    pthread_attr_destroy(&attributes);
}

void provideAltStack(ThreadState& state) {
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0) return;
    const bool hostHasOne = (current.ss_flags & SS_DISABLE) == 0;
    if (hostHasOne && current.ss_size >= kForeignAltStackMinimum) return;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = kAltStackBytes + page;
    void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) return;
    // The lowest page stays inaccessible: a handler that overruns faults instead of corrupting.
    mprotect(mapping, page, PROT_NONE);
    state.ours.ss_sp = static_cast<char*>(mapping) + page;
    state.ours.ss_size = kAltStackBytes;
    state.ours.ss_flags = 0;
    state.altStack = mapping;
    state.altStackBytes = bytes;
    if (hostHasOne) {
        state.altStackUse = AltStackUse::LentPerCall;
        return;
    }
    if (sigaltstack(&state.ours, nullptr) != 0) {
        munmap(mapping, bytes);
        state.altStack = nullptr;
        state.altStackBytes = 0;
        return;
    }
    state.altStackUse = AltStackUse::OursForGood;
}

// Installs ours in place of the host's small one for an outermost guarded call; false when
// nothing was changed (no need, or the thread runs on the host's alternate stack right now,
// inside one of the host's own signal handlers, where it cannot be changed).
bool lendAltStack(const ThreadState& state, stack_t& host) noexcept {
    if (state.altStackUse != AltStackUse::LentPerCall) return false;
    return sigaltstack(&state.ours, &host) == 0;
}

void giveBackAltStack(const stack_t& host) noexcept {
    stack_t restored = host;
    // The query reports SS_ONSTACK too, which setting does not take.
#ifdef SS_AUTODISARM
    restored.ss_flags &= SS_DISABLE | SS_AUTODISARM;
#else
    restored.ss_flags &= SS_DISABLE;
#endif
    sigaltstack(&restored, nullptr);
}

ThreadState* preparedThread() noexcept {
    if (threadState != nullptr) return threadState;
    pthread_once(&installOnce, &installHandlers);
    auto* state = new (std::nothrow) ThreadState{};
    if (state == nullptr) return nullptr;
    findStackEnd(*state);
    provideAltStack(*state);
    threadState = state;
    if (stateKeyMade) pthread_setspecific(stateKey, state);
    return state;
}

void reportCppException(GuardFrame& frame) {
    FaultRecord fault;
    fault.code = kCppExceptionCode;
    fault.threadId = currentThreadId();
    frame.reporting = 1;
    if (frame.report != nullptr) frame.report(frame.component, fault);
}

bool enterBody(GuardFrame& frame, GuardBody body, void* context) {
    try {
        body(context);
        return true;
    } catch (...) {
        reportCppException(frame);
        return false;
    }
}

} // namespace

std::uint64_t currentThreadId() noexcept {
    return static_cast<std::uint64_t>(syscall(SYS_gettid));
}

bool runGuarded(const char* component, GuardBody body, void* context, FaultReport report) noexcept {
    ThreadState* const state = preparedThread();
    GuardFrame frame;
    frame.component = component;
    frame.report = report;
    // Without a thread state only language exceptions can be caught.
    if (state == nullptr) return enterBody(frame, body, context);
    frame.previous = state->innermost;
    stack_t hostAltStack{};
    const bool lent = frame.previous == nullptr && lendAltStack(*state, hostAltStack);
    std::fegetenv(&frame.floatEnvironment);
    if (sigsetjmp(frame.jump, 0) != 0) {
        state->innermost = frame.previous;
        std::fesetenv(&frame.floatEnvironment);
        // The jump left the handler's stack behind, so the host's can be put back.
        if (lent) giveBackAltStack(hostAltStack);
        return false;
    }
    state->innermost = &frame;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const bool completed = enterBody(frame, body, context);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    state->innermost = frame.previous;
    if (lent) giveBackAltStack(hostAltStack);
    return completed;
}

} // namespace tavren::platform
