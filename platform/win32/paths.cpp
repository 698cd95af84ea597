/*
 * Supplies folders, module paths and small file operations on Windows. Most lookups report failure
 * as an empty string, and several of the file operations accept an empty path and treat it as
 * nothing to do or as a failure. replaceFile is the one with a strict order: it writes a temporary
 * file beside the target, flushes and closes it, then moves it over the target.
 */
#include "platform/paths.h"

#include <shlobj.h>
#include <windows.h>

#include <atomic>
#include <string>

namespace tavren::platform {

namespace {

// The variable as the process environment holds it now (set by the parent or by this process),
// not the copy the C run-time took at start.
std::string environment(const char* name) {
    // The first call returns the size with the terminating zero, the second the length without it:
    // a value of 4 characters gives 5, then 4.
    const DWORD needed = GetEnvironmentVariableA(name, nullptr, 0);
    if (needed == 0) return {};
    std::string value(needed, '\0');
    const DWORD length = GetEnvironmentVariableA(name, value.data(), needed);
    // Another thread may have lengthened the variable between the calls; the result is then empty
    // rather than cut.
    if (length == 0 || length >= needed) return {};
    value.resize(length);
    return value;
}

} // namespace

std::string roamingFolder() {
    return environment("APPDATA");
}

// Asks the shell for the folder, so the answer does not come from the APPDATA variable that
// roamingFolder reads.
std::string shellRoamingFolder() {
    char buffer[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer)))
        return {};
    return buffer;
}

std::string homeFolder() {
    return environment("USERPROFILE");
}

std::string developerWorkspace() {
    return "d:\\OrbitScratch";
}

std::string defaultPluginFolder() {
    return "C:\\Program Files\\VstPlugins";
}

std::string vst3Folder() {
    return "C:\\Program Files\\Common Files\\VST3";
}

std::string hostExecutablePath() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A path that does not fit comes back with length MAX_PATH and is rejected rather than
    // returned cut.
    if (length == 0 || length >= MAX_PATH) return {};
    return std::string(path, length);
}

std::string ownModulePath() {
    HMODULE module = nullptr;
    // Finds the module by the address of this function, so inside a DLL it is the DLL and not the
    // host program. The reference count stays as it was, so there is nothing to release.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&ownModulePath), &module))
        return {};
    // GetModuleFileNameA cuts a longer path short without failing; grow until it fits.
    std::string buffer(MAX_PATH, '\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

char pathSeparator() {
    return '\\';
}

// Adds a separator only where one is lacking: "a" and "b" give "a\b", while "a/" and "b" give
// "a/b".
std::string joinPath(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (a.back() == '\\' || a.back() == '/') return a + b;
    return a + '\\' + b;
}

// Creates the last level only; the parent must exist. A folder that is already there is left as it
// is.
void createFolder(const std::string& path) {
    if (!path.empty()) CreateDirectoryA(path.c_str(), nullptr);
}

bool fileSize(const std::string& path, std::uint64_t& size) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    // Joins the two 32-bit halves: high 1 and low 5 make 4294967301 bytes.
    size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

void restrictToOwner(const std::string& path) {
    (void)path;
}

bool pathExists(const std::string& path) {
    return !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// A name beside path that no other writer in this or another process picks at the same time.
std::string temporaryBeside(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    // The process id separates processes and the counter separates calls within one: process 1234
    // first gets ".tmp-1234-0", then ".tmp-1234-1".
    return path + ".tmp-" + std::to_string(static_cast<unsigned long>(GetCurrentProcessId())) +
           "-" + std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
}

bool writeWhole(HANDLE file, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // WriteFile takes a 32-bit count, so larger data goes out in pieces of at most 256 MiB. A
        // write that succeeds with zero bytes counts as failure, or the loop would not end.
        const DWORD piece = left > 0x10000000u ? 0x10000000u : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(file, p, piece, &written, nullptr) || written == 0) return false;
        p += written;
        left -= written;
    }
    return true;
}

} // namespace

// Readers of path find either the old contents or the new ones, not a half-written file, because
// the target is touched only by the final move.
bool replaceFile(const std::string& path, const std::string& bytes) {
    if (path.empty()) return false;
    const std::string temporary = temporaryBeside(path);
    // CREATE_NEW fails if the name is already taken, so a file left by someone else is not
    // overwritten.
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool written = writeWhole(file, bytes) && FlushFileBuffers(file) != 0;
    // The file was opened without sharing, so it must be closed before it can be moved or deleted.
    const bool closed = CloseHandle(file) != 0;
    if (!written || !closed ||
        !MoveFileExA(temporary.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace tavren::platform
