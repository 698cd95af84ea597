/*
 * Wraps the system's milliseconds since start and the C runtime's localtime_s and gmtime_s, which
 * return zero on success.
 */
#include "platform/clock.h"

#include <windows.h>

namespace tavren::platform {

std::uint64_t tickMilliseconds() {
    return GetTickCount64();
}

bool localTime(std::time_t t, std::tm& out) {
    return localtime_s(&out, &t) == 0;
}

bool utcTime(std::time_t t, std::tm& out) {
    return gmtime_s(&out, &t) == 0;
}

} // namespace tavren::platform
