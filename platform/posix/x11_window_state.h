// What the Xlib window files share: the window's record and the services each file gives the
// others. Private to platform/posix/.
#pragma once

#include "platform/window.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <span>

namespace tavren::window {

namespace x11_detail {
struct Popup;  // x11_popup.cpp
struct Dialog; // x11_message_box.cpp
} // namespace x11_detail
namespace x11 {
struct Clipboard;
}

struct Window {
    Display* display = nullptr;
    ::Window id = 0;
    Visual* visual = nullptr;
    Colormap colormap = 0; // own colormap, 0 when the default one is used
    GC gc = nullptr;
    int width = 0;
    int height = 0;
    Options options;
    EventHandler handler = nullptr;
    void* context = nullptr;

    bool alive = true;
    bool broken = false; // the display connection failed
    bool destroyDelivered = false;
    bool dirty = false;
    gfx::RectI exposed; // union of exposed areas since the last paint; empty when none
    std::uint64_t lastTimerMs = 0;
    bool grabbed = false;
    std::uint64_t lastClickMs = 0;
    int lastClickX = 0;
    int lastClickY = 0;
    bool lastClickWasDouble = false;
    bool wheelPassedOn = false; // the last wheel press went to the parent; so does its release

    bool obscured = false; // fully covered: paints wait until the server exposes a part again

    // The window-sized image in memory shared with the server that copies go through, where
    // the server offers the MIT-SHM extension on this connection; plain XPutImage otherwise.
    bool sharedTried = false;
    XImage* sharedImage = nullptr;
    XShmSegmentInfo shared{};

    x11_detail::Popup* popup = nullptr;   // the open pop-up menu, driven by pump()
    x11_detail::Dialog* dialog = nullptr; // the open message box, driven by pump()
    int pumping = 0;                      // pump() is delivering events
    bool freeAfterPump = false;           // destroyed from inside its own pump

    x11::Clipboard* clipboard = nullptr; // the text this window offers as CLIPBOARD, if any
};

namespace x11_detail {

// x11_errors.cpp
void registerDisplay(Display* display);
void unregisterDisplay(Display* display);
int syncErrors(Display* display);
void clearErrors(Display* display);
void onIoErrorExit(Display*, void* window);

// x11_keys.cpp
int virtualKey(KeySym sym);

// x11_events.cpp
bool shown(Window* w);
bool deliver(Window* w, const Event& e);
void deliverDestroy(Window* w);
void translate(Window* w, XEvent& xe);
bool deliverTimerAndPaint(Window* w);
bool isInput(int type);

// x11_popup.cpp
// Takes an event of the open pop-up's window; false when it is not one.
bool popupEvent(Window* w, XEvent& xe);
// Draws the pop-up when asked and closes it when its input said so (the popupClosed event).
void runPopup(Window* w);
// Ends the pop-up and the message box with no event; the connection may be broken.
void closePopup(Window* w);

// x11_message_box.cpp: the same for the message box.
bool dialogEvent(Window* w, XEvent& xe);
void runDialog(Window* w);
void closeDialog(Window* w);

// window_x11.cpp
// Frees what destroy() left of a window destroyed from inside its own pump.
void releaseWindow(Window* w);
void applyShape(Window* w);
// The climb from the window to the root's child: the top-level window the host's plug-in frame
// belongs to (the window itself when it has no parent but the root). A climb that the server
// broke off (complete false) ends at the last window it reached.
struct Ancestry {
    ::Window topLevel = 0;
    ::Window parent = 0; // the window's own parent
    ::Window root = 0;
    bool complete = false;
};
Ancestry ancestryOf(Window* w);
// x11_copy.cpp
// Copies the area of the layer to the same place in a window of the 24-bit visual.
void putLayer(Display* display, ::Window id, GC gc, Visual* visual, const gfx::Layer& layer,
              gfx::RectI area);
// Copies the areas (clamped to the layer and the window) of the layer to the same places in
// the editor's window, and returns once the server holds them.
void copyToWindow(Window* w, const gfx::Layer& layer, std::span<const gfx::RectI> areas);
void releaseCopyImage(Window* w);

} // namespace x11_detail

} // namespace tavren::window
