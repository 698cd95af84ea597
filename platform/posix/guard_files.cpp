// File and clock operations for the fault log, which on Linux runs inside a signal handler:
// only system calls that are safe there, plus a local-time conversion whose time-zone data is
// loaded before the first fault.
#include "platform/guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace tavren::platform {

namespace {

bool append(char* buffer, std::size_t capacity, std::size_t& length, const char* text) {
    for (; *text != '\0'; ++text) {
        if (length + 1 >= capacity) return false;
        buffer[length++] = *text;
    }
    buffer[length] = '\0';
    return true;
}

} // namespace

// Called once before the handlers are installed: localtime_r reads the time-zone file on its
// first use, which must not happen inside a handler.
void prepareFaultWriting() noexcept {
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
}

bool faultRoamingFolder(char* buffer, std::size_t capacity) noexcept {
    if (buffer == nullptr || capacity == 0) return false;
    std::size_t length = 0;
    buffer[0] = '\0';
    // getenv only reads the environment block; nothing in the plug-in changes it.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && *config != '\0') return append(buffer, capacity, length, config);
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return false;
    if (!append(buffer, capacity, length, home)) return false;
    if (buffer[length - 1] != '/' && !append(buffer, capacity, length, "/")) return false;
    return append(buffer, capacity, length, ".config");
}

void faultCreateFolder(const char* path) noexcept {
    const int savedErrno = errno;
    if (path != nullptr && *path != '\0') ::mkdir(path, 0755);
    errno = savedErrno;
}

bool faultAppendFile(const char* path, const char* bytes, std::size_t count) noexcept {
    const int savedErrno = errno;
    const int file = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (file < 0) {
        errno = savedErrno;
        return false;
    }
    while (count > 0) {
        const ssize_t written = ::write(file, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    ::close(file);
    errno = savedErrno;
    return true;
}

bool faultLocalTime(FaultTime& out) noexcept {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return false;
    out.year = local.tm_year + 1900;
    out.month = local.tm_mon + 1;
    out.day = local.tm_mday;
    out.hour = local.tm_hour;
    out.minute = local.tm_min;
    out.second = local.tm_sec;
    return true;
}

} // namespace tavren::platform
