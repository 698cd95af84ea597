// Any bytes as a release URL: the splitter must neither crash nor accept parts past their limits,
// and a URL it accepts must split again to the same parts once joined.
#include "platform/url.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    tavren::platform::UrlParts parts;
    if (!tavren::platform::splitUrl(url, parts)) return 0;
    if (parts.host.empty() || parts.host.size() > tavren::platform::kUrlHostLimit) std::abort();
    if (parts.pathAndQuery.empty() || parts.pathAndQuery.size() > tavren::platform::kUrlPathLimit)
        std::abort();
    if (parts.port < 1 || parts.port > 65535) std::abort();
    if (parts.pathAndQuery.find('#') != std::string::npos) std::abort();
    for (const char c : parts.host + parts.pathAndQuery)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) std::abort();
    tavren::platform::UrlParts again;
    if (!tavren::platform::splitUrl(tavren::platform::joinUrl(parts), again)) std::abort();
    if (again.secure != parts.secure || again.host != parts.host || again.port != parts.port ||
        again.pathAndQuery != parts.pathAndQuery)
        std::abort();
    return 0;
}
