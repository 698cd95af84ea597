// What the Xlib window files share: the window's record and the services each file gives the
// others. Private to platform/posix/.
#pragma once

#include "platform/window.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <span>

namespace tavren::window {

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
    bool inPopup = false;       // a popup menu's modal loop runs: input is not delivered

    bool obscured = false; // fully covered: paints wait until the server exposes a part again

    // The window-sized image in memory shared with the server that copies go through, where
    // the server offers the MIT-SHM extension on this connection; plain XPutImage otherwise.
    bool sharedTried = false;
    XImage* sharedImage = nullptr;
    XShmSegmentInfo shared{};

    x11::Clipboard* clipboard = nullptr; // the text this window offers as CLIPBOARD, if any
};

namespace x11_detail {

// x11_errors.cpp
void registerDisplay(Display* display);
void unregisterDisplay(Display* display);
int syncErrors(Display* display);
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

// window_x11.cpp
void applyShape(Window* w);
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
