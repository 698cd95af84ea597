// The test build's fault hook: tests arm a fault for a site and the next time the plug-in passes
// that site it faults for real. Also the few host-invisible controls the tests need that reach
// no instance (the update client pointed at a local server, the HTTP service); those that reach
// an instance through its VST 2.4 record are vst_shell/test_hooks.cpp. Compiled only into the
// test builds of the plug-in.
#include "shield/test_hooks.h"
#include "feedback/relay.h"
#include "platform/http.h"
#include "platform/http_test_trust.h"
#include "product/product_names.h"
#include "shield/fault_hook.h"
#include "update/update_client.h"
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

int copyTestText(const std::string& text, char* buffer, int size) {
    if (buffer != nullptr && size > 0) {
        const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<int>(text.size());
}

} // namespace tavren::shield

// site: FaultSite; kind: FaultKind (0 disarms); count: how many times, 0 for every time.
TAVREN_TEST_EXPORT void tavrenTestArmFault(int site, int kind, int count) {
    using namespace tavren::shield;
    if (site < 0 || site >= kSiteCount) return;
    armedKind[site].store(noFault, std::memory_order_relaxed);
    armedCount[site].store(count, std::memory_order_relaxed);
    armedKind[site].store(kind, std::memory_order_relaxed);
}

// origin: "scheme://host:port" that every default location starts with from now on; null or
// empty restores the built-in one.
TAVREN_TEST_EXPORT void tavrenTestSetUpdateOrigin(const char* origin) {
    TavrenUpdateShield::setTestDefaultOrigin(origin != nullptr ? origin : "");
}

// phaseMs: how long each phase of the feedback relay's POST may take from now on; 0 restores the
// shipped time-outs.
TAVREN_TEST_EXPORT void tavrenTestSetRelayPhase(int phaseMs) {
    tavren::setTestRelayPhase(phaseMs);
}

// PEM file of a certificate authority that HTTPS requests trust from now on (Linux; Windows
// reads its certificate store). Null or empty: the system's store again.
TAVREN_TEST_EXPORT void tavrenTestTrustAuthority(const char* path) {
    tavren::platform::trustTestAuthority(path != nullptr ? path : "");
}

TAVREN_TEST_EXPORT int tavrenTestReleaseUrl(char* buffer, int size) {
    return tavren::shield::copyTestText(TavrenUpdateShield::TavrenUpdateClient::resolveReleaseUrl(),
                                        buffer, size);
}

TAVREN_TEST_EXPORT int tavrenTestFallbackInstalledPath(char* buffer, int size) {
    return tavren::shield::copyTestText(
        TavrenUpdateShield::TavrenUpdateClient::fallbackInstalledPath(tavren::product::kName),
        buffer, size);
}

// The HTTP service as the client uses it: 1 for success, 0 for failure.
TAVREN_TEST_EXPORT int tavrenTestHttpGetText(const char* url, char* buffer, int size, int* length) {
    std::string body;
    if (!tavren::platform::httpGetText(url, body)) return 0;
    const int full = tavren::shield::copyTestText(body, buffer, size);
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
