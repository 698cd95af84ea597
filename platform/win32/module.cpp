/*
 * Lets a library stay loaded while a thread of its own is running. The reference from
 * holdOwnLibrary keeps the code mapped, startDetachedThread runs a function nobody waits for, and
 * that thread can end by giving the reference back.
 */
#include "platform/module.h"

#include <windows.h>

namespace tavren::platform {

namespace {

struct ThreadStart {
    void (*body)(void*);
    void* argument;
};

DWORD WINAPI threadMain(LPVOID start) {
    const ThreadStart s = *static_cast<ThreadStart*>(start);
    // The start block is copied and freed before the body runs, because the body may exit the
    // thread and not return here.
    delete static_cast<ThreadStart*>(start);
    s.body(s.argument);
    return 0;
}

} // namespace

void* holdOwnLibrary() {
    HMODULE module = nullptr;
    // Without the unchanged-refcount flag the call raises the library's load count.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCSTR>(&holdOwnLibrary), &module))
        return nullptr;
    return module;
}

void releaseOwnLibrary(void* reference) {
    if (reference != nullptr) FreeLibrary(static_cast<HMODULE>(reference));
}

bool startDetachedThread(void (*body)(void*), void* argument) {
    auto* start = new ThreadStart{body, argument};
    HANDLE thread = CreateThread(nullptr, 0, threadMain, start, 0, nullptr);
    // No thread took over the start block, so it is freed here; on success threadMain frees it.
    if (thread == nullptr) {
        delete start;
        return false;
    }
    CloseHandle(thread);
    return true;
}

void releaseOwnLibraryAndExitThread(void* reference) {
    // Unloads and exits in one system call, since returning into an unmapped library would crash.
    // The thread's C++ frames are not unwound.
    if (reference != nullptr) FreeLibraryAndExitThread(static_cast<HMODULE>(reference), 0);
    ExitThread(0);
}

} // namespace tavren::platform
