#include "platform/url.h"

#include <cstddef>

namespace tavren::platform {

namespace {

// Only text is folded to lower case, so prefix must be lower case already.
bool startsWithNoCase(const std::string& text, const char* prefix) {
    std::size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size()) return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool parsePort(const std::string& digits, int& port) {
    // Five digits keep value at 99999 or less, so it cannot overflow before the range check.
    if (digits.empty() || digits.size() > 5) return false;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return false;
    port = value;
    return true;
}

} // namespace

bool splitUrl(const std::string& url, UrlParts& parts) {
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    UrlParts result;
    std::size_t at = 0;
    if (startsWithNoCase(url, "https://")) {
        result.secure = true;
        at = 8;
    } else if (startsWithNoCase(url, "http://")) {
        at = 7;
    } else {
        return false;
    }

    std::size_t authorityEnd = url.find_first_of("/?#", at);
    if (authorityEnd == std::string::npos) authorityEnd = url.size();
    std::string authority = url.substr(at, authorityEnd - at);
    // The last '@' counts, so "u:p@q@host" leaves "host"; one in the path is already cut off.
    const std::size_t userEnd = authority.rfind('@');
    if (userEnd != std::string::npos) authority.erase(0, userEnd + 1);

    std::string portText;
    bool hasPort = false;
    // A bracketed address holds colons itself, so the port is sought only after the ']':
    // "[::1]:81" gives host "[::1]" and port 81.
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        result.host = authority.substr(0, close + 1);
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return false;
            portText = rest.substr(1);
            hasPort = true;
        }
    } else {
        const std::size_t colon = authority.find(':');
        result.host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            portText = authority.substr(colon + 1);
            hasPort = true;
        }
    }
    if (result.host.empty() || result.host.size() > kUrlHostLimit) return false;
    // hasPort tells "host:" from "host": the first has an empty port and fails, the second gets
    // the scheme's default.
    if (hasPort) {
        if (!parsePort(portText, result.port)) return false;
    } else {
        result.port = result.secure ? 443 : 80;
    }

    std::size_t pathEnd = url.find('#', authorityEnd);
    if (pathEnd == std::string::npos) pathEnd = url.size();
    result.pathAndQuery = url.substr(authorityEnd, pathEnd - authorityEnd);
    if (result.pathAndQuery.empty() || result.pathAndQuery.front() == '?')
        result.pathAndQuery = "/" + result.pathAndQuery;
    if (result.pathAndQuery.size() > kUrlPathLimit) return false;

    parts = std::move(result);
    return true;
}

std::string joinUrl(const UrlParts& parts) {
    return std::string(parts.secure ? "https://" : "http://") + parts.host + ":" +
           std::to_string(parts.port) + parts.pathAndQuery;
}

} // namespace tavren::platform
