// The update panel on the screen, and what its choice starts.
#pragma once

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
#endif

// [ui-thread] Carries out a choice of the panel or of its message-box fallback: the updater
// hand-over for choiceRunUpdater, the release portal in the browser for choiceOpenPortal,
// nothing for anything else.
void carryOutUpdateChoice(int choice, void* owner, const std::string& installedPath);

} // namespace TavrenUpdateShield
