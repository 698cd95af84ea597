// The update panel on the screen, and what its choice starts.
#pragma once

#include "platform/tool_window.h"
#include "update/update_panel.h"

#include <string>

namespace TavrenUpdateShield {

// The panel's scale for window (may be null): the fit to the display's work area, capped by
// requested (above 0.01) or else by the display's DPI.
float panelScale(void* window, float requested);

#ifdef _WIN32
// [ui-thread] Shows the panel for the client's fields, centred on owner, and returns the choice
// once it closes; choiceNoPanel when its window cannot be made. Runs its own message loop, which
// keeps the host's windows working.
int runUpdatePanel(void* owner, const UpdatePanelState& fields);
#else
// The panel on Linux: opened by a click and then driven by the editor's pump, so that the host's
// own windows keep working while it is open; the choice is there when pump() says it closed.
class UpdatePanelSession {
public:
    UpdatePanelSession() = default;
    ~UpdatePanelSession();
    UpdatePanelSession(const UpdatePanelSession&) = delete;
    UpdatePanelSession& operator=(const UpdatePanelSession&) = delete;

    // [ui-thread] Shows the panel for the client's fields, centred on the top-level window that
    // holds owner (an X11 window id). False when its window cannot be made.
    bool open(void* owner, const UpdatePanelState& fields);
    // [ui-thread] Handles the panel's input and paint; true while it stays open.
    bool pump();
    // The choice once pump() returned false: 6, 7 or 2.
    int result() const { return panel_.result; }
    bool isOpen() const { return session_ != nullptr; }
    unsigned long windowId() const { return tavren::window::toolWindowId(session_); }

private:
    UpdatePanelState panel_;
    tavren::window::ToolSession* session_ = nullptr;
};
#endif

// [ui-thread] Carries out a choice of the panel or of its message-box fallback: the updater
// hand-over for choiceRunUpdater, the release portal in the browser for choiceOpenPortal,
// nothing for anything else.
void carryOutUpdateChoice(int choice, void* owner, const std::string& installedPath);

} // namespace TavrenUpdateShield
