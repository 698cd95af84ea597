#include "update/update_badge_click.h"

namespace TavrenUpdateShield {

BadgeClickPass onUpdateBadgeClick(TavrenUpdateClient& client, void* window) {
    BadgeClickPass pass;
    pass.owner = window;
    const std::shared_ptr<TavrenUpdateClient::LifeGuard> guard = client.lifeGuard();
    {
        std::lock_guard<std::mutex> lock(guard->mutex);
        pass.clientAlive = guard->alive;
    }
    if (pass.clientAlive) {
        pass.productName = client.productName();
        pass.installedBuild = client.installedBuild();
    }
    pass.state = client.state();
    return pass;
}

} // namespace TavrenUpdateShield
