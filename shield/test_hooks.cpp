// The test build's fault hook: tests arm a fault for a site and the next time the plug-in passes
// that site it faults for real. Also the few host-invisible controls the tests need (the editor's
// RESET ENGINE, the instance's session flag). Compiled only into TavrenGrindTestHooks.
#include "plugin/plugin_instance.h"
#include "shield/fault_hook.h"

#include <atomic>
#include <stdexcept>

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
    if (auto* instance = tavren::shield::instanceOf(effect))
        instance->shieldBypass.store(false, std::memory_order_relaxed);
}

TAVREN_TEST_EXPORT int tavrenTestShieldBypass(vst::AEffect* effect) {
    auto* instance = tavren::shield::instanceOf(effect);
    return instance != nullptr && instance->shieldBypass.load(std::memory_order_relaxed) ? 1 : 0;
}

TAVREN_TEST_EXPORT int tavrenTestSessionAvailable(vst::AEffect* effect) {
    auto* instance = tavren::shield::instanceOf(effect);
    return instance != nullptr && instance->sessionAvailable ? 1 : 0;
}

// What every editor edit ends with.
TAVREN_TEST_EXPORT void tavrenTestStoreSession(vst::AEffect* effect) {
    if (auto* instance = tavren::shield::instanceOf(effect)) instance->storeSession();
}
