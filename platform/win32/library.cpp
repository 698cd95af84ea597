/*
 * Loads libraries at run time, looks up their symbols, and finds the folder of the running
 * program. Libraries travel as untyped pointers that are really HMODULE values, and a successful
 * openLibrary is balanced by closeLibrary.
 */
#include "platform/library.h"

#include <windows.h>

namespace tavren::platform {

void* openLibrary(const std::string& path) {
    return reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
}

void* findSymbol(void* library, const char* name) {
    if (library == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void* library) {
    if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

// Call this straight after the failure: the text comes from the thread's last error code, which
// later system calls may overwrite. That is also why the code is read before anything else here.
std::string libraryError() {
    const DWORD code = GetLastError();
    std::string text = "Windows error " + std::to_string(code);
    char* message = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPSTR>(&message), 0, nullptr);
    if (length > 0 && message != nullptr) {
        std::string said(message, length);
        // System messages end in a line break, which would split the caller's line.
        while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' '))
            said.pop_back();
        text += ": " + said;
    }
    if (message != nullptr) LocalFree(message);
    return text;
}

std::string programFolder() {
    // A path longer than MAX_PATH is cut short by GetModuleFileNameA; grow until it fits.
    std::string buffer(MAX_PATH, '\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        // A result equal to the buffer size means the path was cut. The sizes tried run 260, 520,
        // 1040 and so on up to 33280, after which the search gives up.
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
    const std::size_t slash = buffer.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : buffer.substr(0, slash);
}

} // namespace tavren::platform
