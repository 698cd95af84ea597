// The update client: the plug-in's identity as the release service sees it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace TavrenUpdateShield {

enum class UpdateState : std::int32_t { Idle, UpToDate, UpdateAvailable, CheckFailed };

class TavrenUpdateClient {
public:
    // Tells work done on the client's behalf whether the client still exists.
    struct LifeGuard {
        std::mutex mutex;
        bool alive = true; // read and written only with mutex held
    };

    static constexpr const char* kProductName = "TavrenGrind";
    static constexpr const char* kVersion = "1.0.0";
    static constexpr std::uint32_t kBuild = 20261125;

    TavrenUpdateClient();
    ~TavrenUpdateClient();
    TavrenUpdateClient(const TavrenUpdateClient&) = delete;
    TavrenUpdateClient& operator=(const TavrenUpdateClient&) = delete;

    // Called once, by the instance's constructor, before any other operation.
    void loadIdentity();

    UpdateState state() const { return state_.load(); }
    std::string productName() const;
    std::string installedVersion() const;
    std::uint32_t installedBuild() const;
    std::string installedPath() const;
    std::shared_ptr<LifeGuard> lifeGuard() const { return lifeGuard_; }

private:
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
