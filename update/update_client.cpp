/*
 * Holds the plug-in's identity and the last check's findings behind one mutex, and resolves where
 * release information may come from. loadIdentity fills the identity once; later the accessors
 * hand out copies taken under the lock, so no caller holds a reference into guarded data. The
 * state is atomic and read without that mutex. The LifeGuard is shared with running checks and
 * outlives the client if one of them still holds it.
 */
#include "update/update_client.h"

#include "platform/ini.h"
#include "platform/paths.h"
#include "product/product_names.h"
#include "product/version.h"
#include "update/update_endpoints.h"

namespace TavrenUpdateShield {

namespace {

constexpr std::size_t kFolderLimit = 259;
// Equals the longest line readFirstLine returns, so both sources of a release URL share one limit.
constexpr std::size_t kUrlLimit = 511;

} // namespace

TavrenUpdateClient::TavrenUpdateClient() : lifeGuard_(std::make_shared<LifeGuard>()) {}

TavrenUpdateClient::~TavrenUpdateClient() {
    {
        // Waits for a check that is writing to the client. The inner scope unlocks before reset,
        // which may destroy the LifeGuard and its mutex.
        std::lock_guard<std::mutex> lock(lifeGuard_->mutex);
        lifeGuard_->alive = false;
    }
    lifeGuard_.reset();
}

void TavrenUpdateClient::loadIdentity() {
    std::lock_guard<std::mutex> lock(mutex_);
    productName_ = tavren::product::kName;
    installedVersion_ = tavren::product::kVersionText;
    installedBuild_ = tavren::product::kBuildNumber;
    installedPath_ = tavren::platform::ownModulePath();
    // Runs with mutex_ held, which works because the static helper takes its input as a parameter
    // and locks nothing.
    if (installedPath_.empty()) installedPath_ = fallbackInstalledPath(productName_);
}

std::string TavrenUpdateClient::fallbackInstalledPath(const std::string& productName) {
    using namespace tavren::platform;
    std::string folder = defaultPluginFolder();
    const std::string settings = settingsFilePath();
    if (!settings.empty()) {
        const std::string vstDir = readIniValue(settings, "Updates", "VstDir", kFolderLimit);
        if (!vstDir.empty() && pathExists(vstDir)) folder = vstDir;
    }
    return joinPath(folder, productName + kLibrarySuffix);
}

std::string TavrenUpdateClient::resolveReleaseUrl() {
    const std::string settings = settingsFilePath();
    if (!settings.empty()) {
        std::string tunnel =
            tavren::platform::readIniValue(settings, "Updates", "TunnelUrl", kUrlLimit);
        // The first non-empty source wins: TunnelUrl, then the per-user URL file, then the
        // workspace's. Without a per-user folder only the last is tried.
        if (!tunnel.empty()) return tunnel;
        std::string local = readFirstLine(releaseUrlFilePath());
        if (!local.empty()) return local;
    }
    return readFirstLine(overrideReleaseUrlPath());
}

std::string TavrenUpdateClient::productName() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return productName_;
}

std::string TavrenUpdateClient::installedVersion() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return installedVersion_;
}

std::uint32_t TavrenUpdateClient::installedBuild() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return installedBuild_;
}

std::string TavrenUpdateClient::installedPath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return installedPath_;
}

// One lock covers all four fields, so they come from the same check; separate accessors could mix
// two.
ManifestFields TavrenUpdateClient::manifestFields() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {latestVersion_, latestBuild_, latestUrl_, releaseNotes_};
}

} // namespace TavrenUpdateShield
