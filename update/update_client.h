// The update client: the plug-in's identity as the release service sees it, where release
// information comes from, and what the last update check found.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace TavrenUpdateShield {

enum class UpdateState : std::int32_t { Idle, UpToDate, UpdateAvailable, CheckFailed };

// What the last check that found this product read from its manifest entry.
struct ManifestFields {
    std::string latestVersion;
    std::uint32_t latestBuild = 0;
    std::string latestUrl;
    std::string releaseNotes;
};

class TavrenUpdateClient {
public:
    // Tells work done on the client's behalf whether the client still exists. Shared, so that
    // such work can still ask after the client is gone.
    struct LifeGuard {
        std::mutex mutex;
        bool alive = true; // read and written only with mutex held
    };

    TavrenUpdateClient();
    // Tells the LifeGuard first, so that a check still under way on another thread leaves the
    // client alone from then on.
    ~TavrenUpdateClient();
    TavrenUpdateClient(const TavrenUpdateClient&) = delete;
    TavrenUpdateClient& operator=(const TavrenUpdateClient&) = delete;

    // Called once, by the instance's constructor, before any other operation.
    void loadIdentity();

    // The release URL base that the settings or the release URL files name, or empty text.
    // Reads files only and touches no client, so work outliving a client may call it.
    static std::string resolveReleaseUrl();

    // Where the library would be installed when its own file cannot be found: the settings'
    // VstDir when it names something that exists, else the system's default plug-in folder.
    static std::string fallbackInstalledPath(const std::string& productName);

    UpdateState state() const { return state_.load(); }
    std::string productName() const;
    std::string installedVersion() const;
    std::uint32_t installedBuild() const;
    std::string installedPath() const;
    ManifestFields manifestFields() const;
    std::shared_ptr<LifeGuard> lifeGuard() const { return lifeGuard_; }

private:
    friend bool evaluateManifest(TavrenUpdateClient* client,
                                 const std::shared_ptr<LifeGuard>& guard, const std::string& text,
                                 const std::string& productName, std::uint32_t installedBuild);
    friend void checkForUpdate(TavrenUpdateClient* client, const std::shared_ptr<LifeGuard>& guard,
                               const std::string& productName, std::uint32_t installedBuild,
                               const std::string& defaultHost, const std::string& defaultPath);

    std::atomic<UpdateState> state_{UpdateState::Idle};
    std::string productName_;
    std::string installedVersion_;
    std::uint32_t installedBuild_ = 0;
    std::string latestVersion_;
    std::uint32_t latestBuild_ = 0;
    std::string latestUrl_;
    std::string releaseNotes_;
    std::string installedPath_;
    mutable std::mutex mutex_;
    std::shared_ptr<LifeGuard> lifeGuard_;
};

} // namespace TavrenUpdateShield
