// The test build's fault hook: tests arm a fault for a site and the next time the plug-in passes
// that site it faults for real. Also the few host-invisible controls the tests need (the editor's
// RESET ENGINE, the instance's session flag, the update client pointed at a local server).
// Compiled only into TavrenGrindTestHooks.
#include "platform/http.h"
#include "platform/http_test_trust.h"
#include "plugin/plugin_instance.h"
#include "product/product_names.h"
#include "shield/fault_hook.h"
#include "update/update_check.h"
#include "update/update_endpoints.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tavren::shield {

namespace {

enum FaultKind : int {
    noFault = 0,
    accessViolation = 1,
    integerDivideByZero = 2,
    cppException = 3,
    stackOverflow = 4,
    illegalInstruction = 5,
    breakpoint = 6,
};

constexpr int kSiteCount = static_cast<int>(FaultSite::Count);

std::atomic<int> armedKind[kSiteCount];
// Faults still to raise at the site; 0 or less: every time until disarmed.
std::atomic<int> armedCount[kSiteCount];

// Through volatile globals, so the optimiser cannot see the fault coming and remove it.
volatile int* volatile nowhere = nullptr;
volatile int divisor = 0;
volatile int recursionLimit = -1;

__attribute__((noinline, no_sanitize("address", "undefined"))) void touchNowhere() {
    *nowhere = 1;
}

__attribute__((noinline, no_sanitize("undefined"))) int divideByZero() {
    const int d = divisor;
    return 1000 / d;
}

[[gnu::noinline]] int recurseForever(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth == recursionLimit) return frame[0];
    return recurseForever(depth + 1) + frame[0];
}

[[gnu::noinline]] void breakHere() {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("int3");
#else
    __builtin_trap();
#endif
}

void raiseFault(int kind) {
    switch (kind) {
    case accessViolation:
        touchNowhere();
        break;
    case integerDivideByZero:
        divisor = divideByZero();
        break;
    case cppException:
        throw std::runtime_error("injected fault");
    case stackOverflow:
        recursionLimit = recurseForever(0);
        break;
    case illegalInstruction:
        __builtin_trap();
    case breakpoint:
        breakHere();
        break;
    default:
        break;
    }
}

PluginInstance* instanceOf(vst::AEffect* effect) {
    return effect != nullptr ? static_cast<PluginInstance*>(effect->object) : nullptr;
}

} // namespace

void faultPoint(FaultSite site) {
    const int slot = static_cast<int>(site);
    if (slot < 0 || slot >= kSiteCount) return;
    const int kind = armedKind[slot].load(std::memory_order_relaxed);
    if (kind == noFault) return;
    if (armedCount[slot].load(std::memory_order_relaxed) > 0 &&
        armedCount[slot].fetch_sub(1, std::memory_order_relaxed) == 1)
        armedKind[slot].store(noFault, std::memory_order_relaxed);
    raiseFault(kind);
}

} // namespace tavren::shield

#define TAVREN_TEST_EXPORT extern "C" __attribute__((visibility("default")))

// site: FaultSite; kind: FaultKind (0 disarms); count: how many times, 0 for every time.
TAVREN_TEST_EXPORT void tavrenTestArmFault(int site, int kind, int count) {
    using namespace tavren::shield;
    if (site < 0 || site >= kSiteCount) return;
    armedKind[site].store(noFault, std::memory_order_relaxed);
    armedCount[site].store(count, std::memory_order_relaxed);
    armedKind[site].store(kind, std::memory_order_relaxed);
}

// What the editor's RESET ENGINE control does: clears the bypass and nothing else.
TAVREN_TEST_EXPORT void tavrenTestResetEngine(vst::AEffect* effect) {
    if (auto* instance = tavren::shield::instanceOf(effect)) instance->resetEngine();
}

TAVREN_TEST_EXPORT int tavrenTestShieldBypass(vst::AEffect* effect) {
    auto* instance = tavren::shield::instanceOf(effect);
    return instance != nullptr && instance->shieldTripped() ? 1 : 0;
}

TAVREN_TEST_EXPORT int tavrenTestSessionAvailable(vst::AEffect* effect) {
    auto* instance = tavren::shield::instanceOf(effect);
    return instance != nullptr && instance->sessionAvailable() ? 1 : 0;
}

// What every editor edit ends with.
TAVREN_TEST_EXPORT void tavrenTestStoreSession(vst::AEffect* effect) {
    if (auto* instance = tavren::shield::instanceOf(effect)) instance->storeSession();
}

// The update client, reached the way the editor's badge reaches it.
namespace {

int copyOut(const std::string& text, char* buffer, int size) {
    if (buffer != nullptr && size > 0) {
        const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<int>(text.size());
}

} // namespace

// origin: "scheme://host:port" that every default location starts with from now on; null or
// empty restores the built-in one.
TAVREN_TEST_EXPORT void tavrenTestSetUpdateOrigin(const char* origin) {
    TavrenUpdateShield::setTestDefaultOrigin(origin != nullptr ? origin : "");
}

// PEM file of a certificate authority that HTTPS requests trust from now on (Linux; Windows
// reads its certificate store). Null or empty: the system's store again.
TAVREN_TEST_EXPORT void tavrenTestTrustAuthority(const char* path) {
    tavren::platform::trustTestAuthority(path != nullptr ? path : "");
}

// One update check on the calling thread, as a badge click starts it.
TAVREN_TEST_EXPORT void tavrenTestCheckForUpdate(vst::AEffect* effect) {
    using namespace TavrenUpdateShield;
    auto* instance = tavren::shield::instanceOf(effect);
    if (instance == nullptr) return;
    TavrenUpdateClient& client = instance->updateClient();
    const std::shared_ptr<TavrenUpdateClient::LifeGuard> guard = client.lifeGuard();
    const std::string productName = client.productName();
    const std::uint32_t installedBuild = client.installedBuild();
    // From here on only the check touches the instance, and only while the guard allows it.
    checkForUpdate(&client, guard, productName, installedBuild, rawFileHost(),
                   kDefaultManifestPath);
}

TAVREN_TEST_EXPORT int tavrenTestUpdateState(vst::AEffect* effect) {
    auto* instance = tavren::shield::instanceOf(effect);
    return instance != nullptr ? static_cast<int>(instance->updateClient().state()) : -1;
}

// which: 0 latest version, 1 latest url, 2 release notes, 3 installed path, 4 installed
// version, 5 product name. Returns the text's full length.
TAVREN_TEST_EXPORT int tavrenTestUpdateText(vst::AEffect* effect, int which, char* buffer,
                                            int size) {
    auto* instance = tavren::shield::instanceOf(effect);
    if (instance == nullptr) return -1;
    const TavrenUpdateShield::TavrenUpdateClient& client = instance->updateClient();
    const TavrenUpdateShield::ManifestFields fields = client.manifestFields();
    switch (which) {
    case 0:
        return copyOut(fields.latestVersion, buffer, size);
    case 1:
        return copyOut(fields.latestUrl, buffer, size);
    case 2:
        return copyOut(fields.releaseNotes, buffer, size);
    case 3:
        return copyOut(client.installedPath(), buffer, size);
    case 4:
        return copyOut(client.installedVersion(), buffer, size);
    case 5:
        return copyOut(client.productName(), buffer, size);
    default:
        return -1;
    }
}

// which: 0 latest build, 1 installed build.
TAVREN_TEST_EXPORT unsigned tavrenTestUpdateNumber(vst::AEffect* effect, int which) {
    auto* instance = tavren::shield::instanceOf(effect);
    if (instance == nullptr) return 0;
    return which == 0 ? instance->updateClient().manifestFields().latestBuild
                      : instance->updateClient().installedBuild();
}

TAVREN_TEST_EXPORT int tavrenTestReleaseUrl(char* buffer, int size) {
    return copyOut(TavrenUpdateShield::TavrenUpdateClient::resolveReleaseUrl(), buffer, size);
}

TAVREN_TEST_EXPORT int tavrenTestFallbackInstalledPath(char* buffer, int size) {
    return copyOut(
        TavrenUpdateShield::TavrenUpdateClient::fallbackInstalledPath(tavren::product::kName),
        buffer, size);
}

// The HTTP service as the client uses it: 1 for success, 0 for failure.
TAVREN_TEST_EXPORT int tavrenTestHttpGetText(const char* url, char* buffer, int size, int* length) {
    std::string body;
    if (!tavren::platform::httpGetText(url, body)) return 0;
    const int full = copyOut(body, buffer, size);
    if (length != nullptr) *length = full;
    return 1;
}

TAVREN_TEST_EXPORT int tavrenTestHttpGetFile(const char* url, const char* path) {
    return tavren::platform::httpGetFile(url, path) ? 1 : 0;
}

TAVREN_TEST_EXPORT int tavrenTestHttpPost(const char* url, const char* body, const char* headers,
                                          int phaseMs) {
    return tavren::platform::httpPost(url, body, headers, {phaseMs, phaseMs, phaseMs, phaseMs});
}
