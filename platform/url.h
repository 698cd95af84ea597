// One URL split into the parts an HTTP request is made of, the same way on every system.
#pragma once

#include <string>

namespace tavren::platform {

struct UrlParts {
    bool secure = false;      // https (else http)
    std::string host;         // at most 255 characters; an IPv6 address keeps its brackets
    int port = 0;             // the URL's own, else 80 or 443
    std::string pathAndQuery; // from the first '/' or '?' up to a '#', at most 1023; "/" if none
};

constexpr std::size_t kUrlHostLimit = 255;
constexpr std::size_t kUrlPathLimit = 1023;

// Splits "http://" or "https://" (either in any case), an optional "user:password@" that is
// dropped, the host, an optional ":port" of 1 to 65535, then path and query. False for any other
// scheme, an empty or too long host, a bad port, a too long path, or a control character or
// space anywhere (a request line must not be split by what a settings file holds).
bool splitUrl(const std::string& url, UrlParts& parts);

// The parts written back as a URL: scheme, host, ":port" and path with query.
std::string joinUrl(const UrlParts& parts);

} // namespace tavren::platform
