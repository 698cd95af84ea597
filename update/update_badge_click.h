// What a click on the editor's update badge starts.
#pragma once

#include "update/update_client.h"

#include <cstdint>
#include <string>

namespace TavrenUpdateShield {

// What one click pass took from the client before it went on.
struct BadgeClickPass {
    void* owner = nullptr;    // the window that owns what the pass shows
    bool clientAlive = false; // the client's LifeGuard said it still exists
    std::string productName;  // copied under the client's lock
    std::uint32_t installedBuild = 0;
    UpdateState state = UpdateState::Idle;
};

// [ui-thread] One pass for a click on the badge, owned by window (the editor window; may be
// null). The pass copies the client's identity while the client is alive; the client's state is
// what the pass reports.
BadgeClickPass onUpdateBadgeClick(TavrenUpdateClient& client, void* window);

} // namespace TavrenUpdateShield
