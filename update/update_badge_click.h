// What a click on the editor's update badge starts: the update check, the update panel and the
// choice made in it.
#pragma once

#include "update/update_client.h"
#include "update/update_panel_window.h"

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

// The editor's side of the badge: one per editor window. On Windows a click runs the whole pass
// inside the click, the panel in its own loop; on Linux the panel stays open across the editor's
// pumps and its choice is carried out by the pump that sees it made.
class UpdateBadgeFlow {
public:
    // [ui-thread] A click on the badge, owned by window (the editor window; may be null): the
    // check while the client is alive (blocking for its time-outs at most), then the panel with
    // what the check found. A click while the panel is open does nothing.
    BadgeClickPass onUpdateBadgeClick(TavrenUpdateClient& client, void* window);
    // [ui-thread] From the editor's idle: drives an open panel and, once it is closed, carries
    // out its choice.
    void pump();
    bool panelOpen() const;

private:
    void* owner_ = nullptr;
    std::string installedPath_;
#ifndef _WIN32
    UpdatePanelSession panel_;
#endif
};

} // namespace TavrenUpdateShield
