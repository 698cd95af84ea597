// File and clock operations for the fault log, which on Windows runs inside the exception
// handler before the faulting thread is unwound: plain system calls, no run-time library state.
#include "platform/guard.h"

#include <windows.h>

namespace tavren::platform {

bool faultRoamingFolder(char* buffer, std::size_t capacity) noexcept {
    if (buffer == nullptr || capacity == 0) return false;
    buffer[0] = '\0';
    const DWORD length = GetEnvironmentVariableA("APPDATA", buffer, static_cast<DWORD>(capacity));
    if (length == 0 || length >= capacity) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

void faultCreateFolder(const char* path) noexcept {
    if (path != nullptr && *path != '\0') CreateDirectoryA(path, nullptr);
}

bool faultAppendFile(const char* path, const char* bytes, std::size_t count) noexcept {
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    WriteFile(file, bytes, static_cast<DWORD>(count), &written, nullptr);
    CloseHandle(file);
    return true;
}

bool faultLocalTime(FaultTime& out) noexcept {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    out.year = now.wYear;
    out.month = now.wMonth;
    out.day = now.wDay;
    out.hour = now.wHour;
    out.minute = now.wMinute;
    out.second = now.wSecond;
    return true;
}

} // namespace tavren::platform
