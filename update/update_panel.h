// The update panel: the pop-up that a click on the badge opens after the update check. It shows
// the installed build, the build the live manifest names and the release notes, and offers three
// choices. This file holds what is the same on every system: the panel's record, its drawing on
// a 500 x 326 design canvas, its hit regions and what a key or a click does. The window that
// shows it is the platform's.
#pragma once

#include "platform/gfx.h"
#include "update/update_client.h"

#include <cstdint>
#include <span>
#include <string>

namespace TavrenUpdateShield {

// The panel's answers are the three-button message box's, so that the panel and its message-box
// fallback are treated alike.
enum PanelChoice : int {
    choiceRunUpdater = 6, // yes
    choiceOpenPortal = 7, // no
    choiceNothing = 2,    // cancel
    choiceNoPanel = -1,   // the panel window could not be made
};

constexpr int kPanelDesignWidth = 500;
constexpr int kPanelDesignHeight = 326;

enum PanelHover : int {
    hoverNothing = -1,
    hoverPrimary = 0,
    hoverPortal = 1,
    hoverCloseButton = 2,
    hoverCloseBox = 3,
};

// The panel's own copies of the client's fields, and what the pointer and the choice are.
struct UpdatePanelState {
    std::string productName;
    std::string installedVersion;
    std::uint32_t installedBuild = 0;
    std::string latestVersion;
    std::uint32_t latestBuild = 0;
    std::string latestUrl;
    std::string releaseNotes;
    std::string installedPath;
    UpdateState state = UpdateState::Idle;
    float scale = 1.0f;
    int hover = hoverNothing;
    int result = choiceNothing;
    bool done = false;
};

// The record for the client as it is now (its fields taken under its lock).
UpdatePanelState panelStateFrom(const TavrenUpdateClient& client);

// The button or box under a design point (bounds inclusive), hoverNothing elsewhere.
int panelHitTest(int designX, int designY);

// A client pixel as the design point the panel tests: divided by the scale and truncated.
int panelDesignCoordinate(int pixel, float scale);

// What a pointer press or a key did to the panel.
enum class PanelAction { nothing, closed, drag };

// A left press at the design point: the close box and close button close with 2, the primary
// button with 6, the portal button with 7; above design y 44 elsewhere drags the panel.
PanelAction panelLeftDown(UpdatePanelState& panel, int designX, int designY);
// Escape closes with 2, Enter with 6 (Windows virtual-key codes); other keys do nothing.
PanelAction panelKeyDown(UpdatePanelState& panel, int keyCode);
// The pointer at the design point; true when the hover changed and the panel needs a repaint.
bool panelPointerMove(UpdatePanelState& panel, int designX, int designY);

// The panel's size in pixels at a scale: the design canvas times the scale, rounded.
int panelPixelWidth(float scale);
int panelPixelHeight(float scale);

// The scale for a work area of workWidth x workHeight pixels: the fit to the area capped by the
// requested scale (above 0.01) or else by the display's DPI, taken from the first of dpiSources
// inside 72 .. 480 (96 when none is).
float panelScaleFor(int workWidth, int workHeight, float requested,
                    std::span<const int> dpiSources);

// The whole panel into dc, in design units (the caller scales the context).
void drawUpdatePanel(tavren::gfx::DrawContext& dc, const UpdatePanelState& panel);

// One button of the panel's bottom row, x and width in design units.
void drawPanelButton(tavren::gfx::DrawContext& dc, float x, float width, const std::string& label,
                     bool hovered, bool primary);

} // namespace TavrenUpdateShield
