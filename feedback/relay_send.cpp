// The relay's two contacts with the outside: the settings file that names the relay, and the
// POST itself.
#include "feedback/relay.h"

#include "platform/http.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/url.h"

#if defined(TAVREN_FAULT_HOOKS)
#include <atomic>
#endif

namespace tavren {

namespace {

constexpr std::size_t kRelayUrlChars = 511;
constexpr const char* kRelayHeaders =
    "Content-Type: application/json\r\nX-Tavren-Client: TavrenAudioSuite\r\n";
constexpr platform::HttpTimeouts kRelayTimeouts{3000, 3000, 4000, 4000};

#if defined(TAVREN_FAULT_HOOKS)
// The test's thread writes this while a relay thread may read it, hence the atomic. Relaxed order
// is enough because no other data depends on the value.
std::atomic<int> testPhaseMs{0};
#endif

platform::HttpTimeouts relayTimeouts() {
#if defined(TAVREN_FAULT_HOOKS)
    // Zero and negative values fall through to the shipped time-outs.
    if (const int ms = testPhaseMs.load(std::memory_order_relaxed); ms > 0) return {ms, ms, ms, ms};
#endif
    return kRelayTimeouts;
}

} // namespace

#if defined(TAVREN_FAULT_HOOKS)
void setTestRelayPhase(int phaseMs) {
    testPhaseMs.store(phaseMs, std::memory_order_relaxed);
}
#endif

std::string readRelayUrl() {
    const std::string folder = tavrenFolder();
    // Without a folder the result is the same empty text as for an unset value, which runRelayJob
    // takes as no relay.
    if (folder.empty()) return {};
    return platform::readIniValue(platform::joinPath(folder, "settings.ini"), "Feedback",
                                  "RelayUrl", kRelayUrlChars);
}

void postReport(const RelayJob& job, const std::string& baseUrl, const char* path) {
    platform::UrlParts parts;
    // A base that can't be split ends the call silently; the caller gets no result to test.
    if (!platform::splitUrl(baseUrl, parts)) return;
    // The whole path and query are replaced, so a base ending in "/base?x=1" still posts to
    // exactly the given path.
    parts.pathAndQuery = path;
    platform::httpPost(platform::joinUrl(parts), relayBody(job), kRelayHeaders, relayTimeouts());
}

} // namespace tavren
