// The test build's controls that reach an instance through its VST 2.4 record: what the
// editor's RESET ENGINE and crash vault do, and the update client as the badge reaches it.
// Compiled only into TavrenGrindTestHooks.
#include "shield/test_hooks.h"
#include "update/update_check.h"
#include "update/update_endpoints.h"
#include "vst_shell/effect_record.h"
#include "vst_shell/vst_effect.h"

#include <memory>
#include <string>

namespace {

tavren::PluginInstance* instanceOf(vst::AEffect* record) {
    tavren::VstEffect* effect = tavren::liveEffect(record);
    return effect != nullptr ? &effect->instance() : nullptr;
}

} // namespace

// What the editor's RESET ENGINE control does: clears the bypass and nothing else.
TAVREN_TEST_EXPORT void tavrenTestResetEngine(vst::AEffect* effect) {
    if (auto* instance = instanceOf(effect)) instance->resetEngine();
}

TAVREN_TEST_EXPORT int tavrenTestShieldBypass(vst::AEffect* effect) {
    auto* instance = instanceOf(effect);
    return instance != nullptr && instance->shieldTripped() ? 1 : 0;
}

TAVREN_TEST_EXPORT int tavrenTestSessionAvailable(vst::AEffect* effect) {
    auto* instance = instanceOf(effect);
    return instance != nullptr && instance->sessionAvailable() ? 1 : 0;
}

// What every editor edit ends with.
TAVREN_TEST_EXPORT void tavrenTestStoreSession(vst::AEffect* effect) {
    if (auto* instance = instanceOf(effect)) instance->storeSession();
}

// One update check on the calling thread, as a badge click starts it.
TAVREN_TEST_EXPORT void tavrenTestCheckForUpdate(vst::AEffect* effect) {
    using namespace TavrenUpdateShield;
    auto* instance = instanceOf(effect);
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
    auto* instance = instanceOf(effect);
    return instance != nullptr ? static_cast<int>(instance->updateClient().state()) : -1;
}

// which: 0 latest version, 1 latest url, 2 release notes, 3 installed path, 4 installed
// version, 5 product name. Returns the text's full length.
TAVREN_TEST_EXPORT int tavrenTestUpdateText(vst::AEffect* effect, int which, char* buffer,
                                            int size) {
    using tavren::shield::copyTestText;
    auto* instance = instanceOf(effect);
    if (instance == nullptr) return -1;
    const TavrenUpdateShield::TavrenUpdateClient& client = instance->updateClient();
    const TavrenUpdateShield::ManifestFields fields = client.manifestFields();
    switch (which) {
    case 0:
        return copyTestText(fields.latestVersion, buffer, size);
    case 1:
        return copyTestText(fields.latestUrl, buffer, size);
    case 2:
        return copyTestText(fields.releaseNotes, buffer, size);
    case 3:
        return copyTestText(client.installedPath(), buffer, size);
    case 4:
        return copyTestText(client.installedVersion(), buffer, size);
    case 5:
        return copyTestText(client.productName(), buffer, size);
    default:
        return -1;
    }
}

// which: 0 latest build, 1 installed build.
TAVREN_TEST_EXPORT unsigned tavrenTestUpdateNumber(vst::AEffect* effect, int which) {
    auto* instance = instanceOf(effect);
    if (instance == nullptr) return 0;
    return which == 0 ? instance->updateClient().manifestFields().latestBuild
                      : instance->updateClient().installedBuild();
}
