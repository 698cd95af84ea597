/*
 * Gives monotonic ticks, and breaks times down into the caller's tm, not shared storage.
 */
#include "platform/clock.h"

#include <time.h>

namespace tavren::platform {

std::uint64_t tickMilliseconds() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Part milliseconds are cut: 2 s and 1999999 ns give 2001.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

bool localTime(std::time_t t, std::tm& out) {
    return localtime_r(&t, &out) != nullptr;
}

bool utcTime(std::time_t t, std::tm& out) {
    return gmtime_r(&t, &out) != nullptr;
}

} // namespace tavren::platform
