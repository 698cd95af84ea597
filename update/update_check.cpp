/*
 * Finds a release manifest and publishes what it says about one product. checkForUpdate tries the
 * workspace's override file, then the configured release URL, then the default location, and hands
 * the first text it gets to evaluateManifest, which picks the product's entry, compares it and
 * stores the outcome. The client's LifeGuard is asked again before each write to the client,
 * because the client may be destroyed during a request. Where both locks are needed, the guard's
 * mutex is taken before the client's.
 */
#include "update/update_check.h"

#include "platform/http.h"
#include "update/manifest_reader.h"
#include "update/update_endpoints.h"

#include <cstdio>
#include <ctime>

namespace TavrenUpdateShield {

namespace {

constexpr long kOverrideLimit = 99999;

// Whole seconds since 1970 UTC, read afresh for each URL so that no cache in between can answer
// with an older manifest.
std::string cacheBuster() {
    return std::to_string(static_cast<long long>(std::time(nullptr)));
}

// Returns false, leaving text untouched, when the file is missing, empty or longer than
// kOverrideLimit; the check then goes on to the network sources.
bool readOverrideManifest(std::string& text) {
    const std::string path = overrideManifestPath();
    if (path.empty()) return false;
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return false;
    bool used = false;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long length = std::ftell(file);
        if (length >= 1 && length <= kOverrideLimit && std::fseek(file, 0, SEEK_SET) == 0) {
            std::string buffer(static_cast<std::size_t>(length), '\0');
            // Text mode may deliver fewer characters than ftell reported, since Windows turns CR
            // LF into LF, so the buffer shrinks to what was read.
            buffer.resize(std::fread(buffer.data(), 1, buffer.size(), file));
            text = std::move(buffer);
            used = true;
        }
    }
    std::fclose(file);
    return used;
}

// The answer can be outdated as soon as the lock is released, so it only saves needless work;
// writers check alive again under the lock.
bool isAlive(const std::shared_ptr<TavrenUpdateClient::LifeGuard>& guard) {
    std::lock_guard<std::mutex> lock(guard->mutex);
    return guard->alive;
}

// The manifest decides the build number first: a higher one is an update whatever the version
// says; otherwise the version does.
UpdateState compare(const ManifestEntry& entry, std::uint32_t installedBuild,
                    const std::string& installedVersion) {
    if (entry.build > installedBuild) return UpdateState::UpdateAvailable;
    const auto latest = parseVersionTriple(entry.version);
    const auto installed = parseVersionTriple(installedVersion);
    // The first differing part decides. With equal builds, {1, 4, 10} against {1, 4, 2} is an
    // update at the third part, while {1, 3, 9} against {1, 4, 2} stops at the second as up to
    // date.
    for (std::size_t i = 0; i < latest.size(); ++i) {
        if (latest[i] > installed[i]) return UpdateState::UpdateAvailable;
        if (latest[i] < installed[i]) return UpdateState::UpToDate;
    }
    return UpdateState::UpToDate;
}

} // namespace

bool evaluateManifest(TavrenUpdateClient* client,
                      const std::shared_ptr<TavrenUpdateClient::LifeGuard>& guard,
                      const std::string& text, const std::string& productName,
                      std::uint32_t installedBuild) {
    const ManifestEntry entry = readManifestEntry(text, productName);
    // Held until the function returns, so the client's destructor waits here and cannot finish
    // while the fields are being written.
    std::lock_guard<std::mutex> guardLock(guard->mutex);
    if (!guard->alive) return true;
    std::lock_guard<std::mutex> clientLock(client->mutex_);
    UpdateState next = UpdateState::UpToDate;
    if (entry.found) {
        client->latestVersion_ = entry.version;
        client->latestBuild_ = entry.build;
        client->latestUrl_ = entry.url;
        client->releaseNotes_ = entry.notes;
        // installedVersion_ is read directly: the accessor would lock mutex_ again, and std::mutex
        // is not recursive.
        next = compare(entry, installedBuild, client->installedVersion_);
    }
    // Stored last and with the client's mutex held, so whoever sees the new state and then calls
    // manifestFields gets the fields belonging to it.
    client->state_.exchange(next);
    return true;
}

void checkForUpdate(TavrenUpdateClient* client,
                    const std::shared_ptr<TavrenUpdateClient::LifeGuard>& guard,
                    const std::string& productName, std::uint32_t installedBuild,
                    const std::string& defaultHost, const std::string& defaultPath) {
    if (client == nullptr || !guard) return;
    if (!isAlive(guard)) return;

    std::string text;
    if (readOverrideManifest(text)) {
        evaluateManifest(client, guard, text, productName, installedBuild);
        return;
    }

    // No lock is held during the requests, so destroying the client does not have to wait for a
    // time-out.
    const std::string releaseUrl = TavrenUpdateClient::resolveReleaseUrl();
    if (!releaseUrl.empty() &&
        tavren::platform::httpGetText(releaseUrl + "/version_manifest.json?t=" + cacheBuster(),
                                      text)) {
        evaluateManifest(client, guard, text, productName, installedBuild);
        return;
    }

    if (tavren::platform::httpGetText(
            defaultOrigin(defaultHost) + defaultPath + "?t=" + cacheBuster(), text)) {
        evaluateManifest(client, guard, text, productName, installedBuild);
        return;
    }

    // Reached when no source gave a text. The manifest fields keep their earlier values, and the
    // atomic state needs only the guard's lock.
    std::lock_guard<std::mutex> lock(guard->mutex);
    if (guard->alive) client->state_.exchange(UpdateState::CheckFailed);
}

} // namespace TavrenUpdateShield
