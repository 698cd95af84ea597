#include "update/update_badge_click.h"

#include "update/update_check.h"
#include "update/update_endpoints.h"

namespace TavrenUpdateShield {

BadgeClickPass UpdateBadgeFlow::onUpdateBadgeClick(TavrenUpdateClient& client, void* window) {
    BadgeClickPass pass;
    pass.owner = window;
    if (panelOpen()) return pass;
    const std::shared_ptr<TavrenUpdateClient::LifeGuard> guard = client.lifeGuard();
    {
        std::lock_guard<std::mutex> lock(guard->mutex);
        pass.clientAlive = guard->alive;
    }
    if (pass.clientAlive) {
        pass.productName = client.productName();
        pass.installedBuild = client.installedBuild();
        checkForUpdate(&client, guard, pass.productName, pass.installedBuild, rawFileHost(),
                       kDefaultManifestPath);
    }
    pass.state = client.state();
    const UpdatePanelState fields = panelStateFrom(client);
    owner_ = window;
    installedPath_ = fields.installedPath;
#ifdef _WIN32
    const int choice = runUpdatePanel(window, fields);
    carryOutUpdateChoice(choice, window, installedPath_);
#else
    // A panel that cannot open leaves nothing to choose.
    panel_.open(window, fields);
#endif
    return pass;
}

void UpdateBadgeFlow::pump() {
#ifndef _WIN32
    if (!panel_.isOpen() || panel_.pump()) return;
    carryOutUpdateChoice(panel_.result(), owner_, installedPath_);
#endif
}

bool UpdateBadgeFlow::panelOpen() const {
#ifdef _WIN32
    return false;
#else
    return panel_.isOpen();
#endif
}

} // namespace TavrenUpdateShield
