// The bounds of each kind of request in platform/http.h, written once for every system's HTTP
// client: each client maps them onto what its library offers, so a server is treated the same
// on Linux and on Windows.
#pragma once

#include "platform/http.h"

#include <cstdint>

namespace tavren::platform {

inline constexpr const char* kHttpUserAgent = "TavrenAudioSuite/1.0";
inline constexpr int kHttpRedirectLimit = 5;

// Limits of one request. Per-phase time-outs alone would let a server that sends a byte now and
// then hold the caller for ever, so every request also has an overall deadline.
struct HttpLimits {
    HttpTimeouts timeouts;
    std::uint64_t totalMs = 0;
    // Slower than this many bytes a second, measured over minRateWindowMs, fails the request;
    // 0: only the time-outs bound a slow server.
    std::uint64_t minBytesPerSecond = 0;
    std::uint64_t minRateWindowMs = 0;
    std::uint64_t bodyLimitBytes = 0; // 0: no cap
    bool bypassCaches = false;
};

// The release manifest: a small text that must be fresh.
constexpr HttpLimits manifestLimits() {
    HttpLimits limits;
    limits.timeouts = {2000, 2000, 2000, 2000};
    limits.totalMs = 8000;
    limits.bodyLimitBytes = std::uint64_t{1} << 20;
    limits.bypassCaches = true;
    return limits;
}

// The updater program: large, so a steady rate is asked for instead of a short deadline.
constexpr HttpLimits downloadLimits() {
    HttpLimits limits;
    limits.timeouts = {4000, 4000, 10000, 10000};
    limits.totalMs = 120000;
    limits.minBytesPerSecond = 16 * 1024;
    limits.minRateWindowMs = 10000;
    limits.bodyLimitBytes = std::uint64_t{256} << 20;
    return limits;
}

// A POST with the caller's time-outs, whose sum bounds the whole request.
constexpr HttpLimits postLimits(const HttpTimeouts& timeouts) {
    HttpLimits limits;
    limits.timeouts = timeouts;
    limits.totalMs = static_cast<std::uint64_t>(timeouts.resolveMs) +
                     static_cast<std::uint64_t>(timeouts.connectMs) +
                     static_cast<std::uint64_t>(timeouts.sendMs) +
                     static_cast<std::uint64_t>(timeouts.receiveMs);
    return limits;
}

} // namespace tavren::platform
