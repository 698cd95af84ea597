#include "update/update_client.h"

#include "platform/paths.h"

namespace TavrenUpdateShield {

TavrenUpdateClient::TavrenUpdateClient() : lifeGuard_(std::make_shared<LifeGuard>()) {}

TavrenUpdateClient::~TavrenUpdateClient() {
    {
        std::lock_guard<std::mutex> lock(lifeGuard_->mutex);
        lifeGuard_->alive = false;
    }
    lifeGuard_.reset();
}

void TavrenUpdateClient::loadIdentity() {
    std::lock_guard<std::mutex> lock(mutex_);
    productName_ = kProductName;
    installedVersion_ = kVersion;
    installedBuild_ = kBuild;
    installedPath_ = tavren::platform::ownModulePath();
    if (installedPath_.empty()) {
        installedPath_ =
            tavren::platform::joinPath(tavren::platform::defaultPluginFolder(),
                                       productName_ + tavren::platform::kLibrarySuffix);
    }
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

} // namespace TavrenUpdateShield
