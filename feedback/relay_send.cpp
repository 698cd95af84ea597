// The relay's two contacts with the outside: the settings file that names the relay, and the
// POST itself.
#include "feedback/relay.h"

#include "platform/http.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/url.h"

namespace tavren {

namespace {

constexpr std::size_t kRelayUrlChars = 511;
constexpr const char* kRelayHeaders =
    "Content-Type: application/json\r\nX-Tavren-Client: TavrenAudioSuite\r\n";
constexpr platform::HttpTimeouts kRelayTimeouts{3000, 3000, 4000, 4000};

} // namespace

std::string readRelayUrl() {
    const std::string folder = tavrenFolder();
    if (folder.empty()) return {};
    return platform::readIniValue(platform::joinPath(folder, "settings.ini"), "Feedback",
                                  "RelayUrl", kRelayUrlChars);
}

void postReport(const RelayJob& job, const std::string& baseUrl, const char* path) {
    platform::UrlParts parts;
    if (!platform::splitUrl(baseUrl, parts)) return;
    parts.pathAndQuery = path;
    platform::httpPost(platform::joinUrl(parts), relayBody(job), kRelayHeaders, kRelayTimeouts);
}

} // namespace tavren
