#include "update/updater_handover.h"

#include "platform/http.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "product/product_names.h"
#include "update/update_client.h"
#include "update/update_endpoints.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

namespace TavrenUpdateShield {

namespace platform = tavren::platform;

namespace {

// A copy of the updater next to a library in a "Dev" folder is a developer's work in progress,
// never the one to hand over to.
bool isDevFolder(const std::string& folder) {
    if (folder.size() < 4) return false;
    const char separator = folder[folder.size() - 4];
    if (separator != '\\' && separator != '/') return false;
    const std::string last = folder.substr(folder.size() - 3);
    return std::tolower(static_cast<unsigned char>(last[0])) == 'd' &&
           std::tolower(static_cast<unsigned char>(last[1])) == 'e' &&
           std::tolower(static_cast<unsigned char>(last[2])) == 'v';
}

// The program and, where the check needs one, its signature from base. The program counts when
// the download does (more than 1024 bytes); a signature only when it is exactly 64 bytes. A
// signature left by an earlier fetch never stays beside a newly downloaded program.
bool downloadUpdater(const std::string& base, const std::string& target) {
    if (!platform::httpGetFile(base, target)) return false;
    platform::restrictToOwner(target);
    const std::string suffix = platform::kSignatureSuffix;
    if (suffix.empty()) return true;
    std::remove((target + suffix).c_str());
    // The signature is too small for the program download's size rule; its own rule follows.
    platform::httpGetFile(base + suffix, target + suffix);
    std::uint64_t size = 0;
    return platform::fileSize(target + suffix, size) && size == 64;
}

} // namespace

std::string seedFolder(const std::string& installedPath) {
    const std::size_t last = installedPath.find_last_of("\\/");
    return last == std::string::npos ? installedPath : installedPath.substr(0, last);
}

std::vector<std::string> updaterCandidates(const std::string& seed) {
    const std::string name = platform::kUpdaterFileName;
    std::vector<std::string> candidates;
    if (!seed.empty() && !isDevFolder(seed)) candidates.push_back(platform::joinPath(seed, name));
    candidates.push_back(platform::joinPath(platform::defaultPluginFolder(), name));
    const std::string workspace = platform::developerWorkspace();
    if (!workspace.empty()) candidates.push_back(platform::joinPath(workspace, name));
    candidates.push_back(name);
    candidates.push_back(platform::joinPath(platform::vst3Folder(), name));
    return candidates;
}

std::string fetchedUpdaterPath() {
    const std::string roaming = platform::shellRoamingFolder();
    if (roaming.empty()) return {};
    return platform::joinPath(platform::joinPath(roaming, tavren::product::kVendorFolder),
                              platform::kUpdaterFileName);
}

std::vector<std::string> updaterArguments(const std::string& seed,
                                          const std::string& hostExecutable) {
    std::vector<std::string> arguments;
    if (!seed.empty()) {
        arguments.emplace_back("--seed-dir");
        arguments.push_back(seed);
    }
    if (!hostExecutable.empty()) {
        arguments.emplace_back("--relaunch");
        arguments.push_back(hostExecutable);
    }
    return arguments;
}

bool verifyUpdater(const std::string& path) {
    platform::TrustedProgram program;
    return platform::checkPublisher(path, program);
}

platform::TrustedProgram findUpdater(const std::string& seed) {
    platform::TrustedProgram program;
    for (const std::string& candidate : updaterCandidates(seed))
        if (platform::pathExists(candidate) && platform::checkPublisher(candidate, program)) break;
    return program;
}

platform::TrustedProgram fetchUpdater() {
    platform::TrustedProgram program;
    const std::string target = fetchedUpdaterPath();
    if (target.empty()) return program;
    // A fresh Linux account may have no ~/.config yet.
    const std::string roaming = platform::shellRoamingFolder();
    platform::createFolder(roaming);
    platform::createFolder(platform::joinPath(roaming, tavren::product::kVendorFolder));

    const std::string release = TavrenUpdateClient::resolveReleaseUrl();
    const std::string fallback = defaultUpdaterUrl();
    const std::string first =
        release.empty() ? fallback : release + "/precompiled/" + platform::kUpdaterFileName;
    if (!downloadUpdater(first, target) && !release.empty()) downloadUpdater(fallback, target);

    // Whatever lies there now, downloaded or left by an earlier fetch, is started only when it
    // passes the check; what fails it is not kept.
    if (platform::pathExists(target) && !platform::checkPublisher(target, program)) {
        std::remove(target.c_str());
        const std::string suffix = platform::kSignatureSuffix;
        if (!suffix.empty()) std::remove((target + suffix).c_str());
    }
    return program;
}

void launchUpdater(void* owner, const platform::TrustedProgram& updater,
                   const std::vector<std::string>& arguments) {
    platform::startTrusted(updater, arguments, owner);
}

HandOver handOverToUpdater(void* owner, const std::string& installedPath) {
    const std::string seed = seedFolder(installedPath);
    platform::TrustedProgram updater = findUpdater(seed);
    if (!updater.valid()) updater = fetchUpdater();
    if (!updater.valid()) {
        platform::openWithShell(repositoryPageUrl());
        return HandOver::repositoryOpened;
    }
    launchUpdater(owner, updater, updaterArguments(seed, platform::hostExecutablePath()));
    return HandOver::updaterStarted;
}

} // namespace TavrenUpdateShield
