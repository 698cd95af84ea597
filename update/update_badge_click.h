// What a click on the editor's update badge starts: the update check, the update panel and the
// choice made in it.
#pragma once

#include "platform/window.h"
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

// The fallback message box's text when the panel cannot open, line by line.
std::string fallbackMessageText(const std::string& productName,
                                const std::string& installedVersion);
// The panel's choice code for an answer of the fallback message box.
int choiceForAnswer(tavren::window::MessageChoice answer);

// The editor's side of the badge: one per editor window. On Windows a click runs the whole pass
// inside the click, the panel in its own loop; on Linux the panel stays open across the editor's
// pumps and its choice is carried out by the pump that sees it made.
class UpdateBadgeFlow {
public:
    // [ui-thread] A click on the badge in the editor window (may be null): the check while the
    // client is alive (blocking for its time-outs at most), then the panel with what the check
    // found, or the message box when the panel cannot open. A click while either is open does
    // nothing.
    BadgeClickPass onUpdateBadgeClick(TavrenUpdateClient& client, tavren::window::Window* editor);
    // [ui-thread] From the editor's idle: drives an open panel and, once it is closed, carries
    // out its choice.
    void pump();
    bool panelOpen() const;
    // Whether the fallback message box's answer is awaited (Linux: it comes as an event).
    bool awaitingAnswer() const { return awaitingAnswer_; }
    // [ui-thread] The fallback message box was answered.
    void answer(tavren::window::MessageChoice answer);

private:
    void* owner_ = nullptr;
    bool awaitingAnswer_ = false;
    std::string installedPath_;
#ifndef _WIN32
    UpdatePanelSession panel_;
#endif
};

} // namespace TavrenUpdateShield
