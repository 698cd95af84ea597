// Guards on Windows, built for mingw-w64's g++, which has no __try/__except: a vectored
// exception handler sees a fault first; for a thread inside a guard it reports the fault (before
// anything is unwound) and redirects the thread to a trampoline on its own stack, which jumps
// back to the guard's setjmp point. A stack overflow's guard page is restored, and the overflow
// reported, once the thread is back in the guard's frame.
//
// What is allocated when:
// - once per process, on the first guarded call: the exception handler, a fiber-local slot, and
//   a pin that keeps the library loaded (the handler points into it);
// - once per thread, on that thread's first guarded call: a small state record (freed when the
//   thread ends) and a 64 KiB stack guarantee, so that the handler has room after an overflow;
// - per guarded call: nothing (a jump buffer and the floating-point environment on the stack).
#include "platform/guard.h"

#include <windows.h>

#include <malloc.h>
#include <setjmp.h>

#include <atomic>
#include <cfenv>
#include <new>

namespace tavren::platform {

namespace {

constexpr ULONG kStackGuaranteeBytes = 64 * 1024;
// Room left between the guard's own frame and the trampoline's stack.
constexpr std::uintptr_t kResumeStackMargin = 256;
// The two language-exception codes thrown through the system's dispatcher: g++ and MSVC. Both
// are left to the C++ handlers, which may well catch them further down.
constexpr DWORD kGccExceptionCode = 0x20474343u;
constexpr DWORD kMsvcExceptionCode = 0xE06D7363u;

struct GuardFrame {
    const char* component = nullptr;
    FaultReport report = nullptr;
    GuardFrame* previous = nullptr;
    std::uintptr_t resumeStack = 0;
    volatile LONG reporting = 0;
    bool stackOverflow = false;
    FaultRecord pendingFault;
    std::fenv_t floatEnvironment{};
    jmp_buf jump;
};

struct ThreadState {
    GuardFrame* innermost = nullptr; // [own thread, read by the exception handler on it]
};

INIT_ONCE installOnce = INIT_ONCE_STATIC_INIT;
DWORD stateSlot = FLS_OUT_OF_INDEXES;

void WINAPI releaseThreadState(void* value) {
    delete static_cast<ThreadState*>(value);
}

// Errors, and the three warnings the log names; informational codes (debug output, thread
// names) and the language exceptions go on to their usual handlers.
bool isCaught(DWORD code) {
    if (code == kGccExceptionCode || code == kMsvcExceptionCode) return false;
    if ((code & 0xC0000000u) == 0xC0000000u) return true;
    return code == 0x80000002u || code == 0x80000003u || code == 0x80000004u;
}

[[noreturn]] void resumeGuard(GuardFrame* frame) {
    longjmp(frame->jump, 1);
}

LONG CALLBACK onException(EXCEPTION_POINTERS* info) {
    if (info == nullptr || info->ExceptionRecord == nullptr || info->ContextRecord == nullptr)
        return EXCEPTION_CONTINUE_SEARCH;
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    if (!isCaught(code)) return EXCEPTION_CONTINUE_SEARCH;
    auto* state = static_cast<ThreadState*>(FlsGetValue(stateSlot));
    GuardFrame* frame = state != nullptr ? state->innermost : nullptr;
    if (frame == nullptr) return EXCEPTION_CONTINUE_SEARCH;

    FaultRecord fault;
    fault.code = code;
    fault.address = reinterpret_cast<std::uintptr_t>(info->ExceptionRecord->ExceptionAddress);
    fault.threadId = GetCurrentThreadId();
    if (code == kStackOverflowCode) {
        // What is left of an overflowed stack may be a single page, too little for the report:
        // it is made once the thread is back in the guard's frame (nothing has been unwound by
        // then either; the abandoned frames are simply left behind).
        frame->stackOverflow = true;
        frame->pendingFault = fault;
    } else if (frame->report != nullptr && frame->reporting == 0) {
        // A fault inside the report comes back here with the same frame: dropped, not reported.
        frame->reporting = 1;
        frame->report(frame->component, fault);
    }

    CONTEXT* context = info->ContextRecord;
    const std::uintptr_t stack = (frame->resumeStack - kResumeStackMargin) & ~std::uintptr_t{15};
    context->Rip = reinterpret_cast<DWORD64>(&resumeGuard);
    context->Rcx = reinterpret_cast<DWORD64>(frame);
    // As if called: the return-address slot below the 32-byte home area of the arguments.
    context->Rsp = static_cast<DWORD64>(stack - 32 - 8);
    return EXCEPTION_CONTINUE_EXECUTION;
}

BOOL CALLBACK install(PINIT_ONCE, PVOID, PVOID*) {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(&onException), &self);
    stateSlot = FlsAlloc(&releaseThreadState);
    if (stateSlot != FLS_OUT_OF_INDEXES) AddVectoredExceptionHandler(1, &onException);
    return TRUE;
}

ThreadState* preparedThread() noexcept {
    InitOnceExecuteOnce(&installOnce, &install, nullptr, nullptr);
    if (stateSlot == FLS_OUT_OF_INDEXES) return nullptr;
    if (auto* state = static_cast<ThreadState*>(FlsGetValue(stateSlot))) return state;
    auto* state = new (std::nothrow) ThreadState{};
    if (state == nullptr) return nullptr;
    ULONG guarantee = kStackGuaranteeBytes;
    SetThreadStackGuarantee(&guarantee);
    FlsSetValue(stateSlot, state);
    return state;
}

void reportCppException(GuardFrame& frame) {
    FaultRecord fault;
    fault.code = kCppExceptionCode;
    fault.threadId = GetCurrentThreadId();
    frame.reporting = 1;
    if (frame.report != nullptr) frame.report(frame.component, fault);
}

// The report of a stack overflow, guarded in turn: a fault inside it is dropped.
void reportStackOverflow(GuardFrame& frame) {
    if (frame.report == nullptr) return;
    struct Pending {
        GuardFrame* frame;
    } pending{&frame};
    runGuarded(
        nullptr,
        [](void* context) {
            GuardFrame& overflowed = *static_cast<Pending*>(context)->frame;
            overflowed.report(overflowed.component, overflowed.pendingFault);
        },
        &pending, nullptr);
}

// A frame of its own below the guard's: its address is where the trampoline's stack starts.
[[gnu::noinline]] bool enterBody(GuardFrame& frame, GuardBody body, void* context) {
    frame.resumeStack = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    std::atomic_signal_fence(std::memory_order_seq_cst);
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
    return GetCurrentThreadId();
}

bool runGuarded(const char* component, GuardBody body, void* context, FaultReport report) noexcept {
    ThreadState* const state = preparedThread();
    GuardFrame frame;
    frame.component = component;
    frame.report = report;
    // Without a thread state only language exceptions can be caught.
    if (state == nullptr) return enterBody(frame, body, context);
    frame.previous = state->innermost;
    std::fegetenv(&frame.floatEnvironment);
    // A null frame: the jump back restores registers only and unwinds nothing.
    if (_setjmp(frame.jump, nullptr) != 0) {
        state->innermost = frame.previous;
        std::fesetenv(&frame.floatEnvironment);
        if (frame.stackOverflow) {
            _resetstkoflw();
            reportStackOverflow(frame);
        }
        return false;
    }
    state->innermost = &frame;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const bool completed = enterBody(frame, body, context);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    state->innermost = frame.previous;
    return completed;
}

} // namespace tavren::platform
