// A pop-up tool window above the host for a caller that draws it and answers its input: the
// update panel. Also the facts its size is chosen from: the work area of the display it opens on
// and that display's DPI.
#pragma once

#include "platform/gfx.h"
#include "platform/window.h"

#include <vector>

namespace tavren::window {

// The work area (screen pixels, without task bars and panels) of the display that holds window,
// or of the one under the pointer when window is null or gone; the whole screen when the system
// tells no work area, (0, 0, 1920, 1080) where it tells nothing.
gfx::RectI monitorWorkArea(void* window);

// The DPI values the system offers for window, best first (Windows: the window's, the system's,
// the screen's logical pixels per inch; Linux: Xft.dpi, the screen's physical size). A value
// outside a sane range is for the caller to pass over; an empty list when none is known.
std::vector<int> displayDpiSources(void* window);

// What a key or a press in the tool window did.
struct ToolReply {
    bool close = false;  // the window closes and runToolWindow returns
    bool drag = false;   // the press starts a move of the window by the pointer
    bool redraw = false; // the window's picture changed
};

struct ToolWindow {
    const char* className = "";
    const char* title = "";
    int width = 0; // pixels
    int height = 0;
    int cornerDiameter = 0; // the rounded shape's corners
    // Draws the whole window into layer (the client size).
    void (*draw)(void* context, gfx::Layer& layer) = nullptr;
    // mouseMove and mouseDown (client pixels), keyDown, and destroy for a close request (the
    // window's system menu, Alt+F4): the reply says what follows.
    ToolReply (*input)(void* context, const Event& event) = nullptr;
    void* context = nullptr;
};

#ifdef _WIN32
// Shows the window centred on owner (an HWND; the work area when it is none) as a topmost tool
// window and runs its own message loop, which dispatches every message of the thread, so the
// host's windows keep working underneath, until input closes it, the window is destroyed or the
// thread is asked to quit (the quit is passed on). The owner is not disabled. False, with
// nothing shown, when the window cannot be made.
bool runToolWindow(void* owner, const ToolWindow& tool);
#else
// One open tool window on Linux, driven by the pump of the window that opened it.
struct ToolSession;

// Opens the window centred on the top-level window that holds owner (an X11 window id; the work
// area when it is none) and returns at once: a top-level window transient for that one, of the
// dialog type, kept above, without decorations, with the rounded shape. It lives in the owner's
// pump (pumpToolWindow from effEditIdle), since the host's own user interface only runs when the
// plug-in returns to it. A press on the band that input answers with drag moves the window
// through the window manager, or by itself where there is none. Null when it cannot be made.
ToolSession* openToolWindow(void* owner, const ToolWindow& tool);
// Handles everything pending; false once the window has closed (input closed it, or its
// connection ended). Input runs inside this call.
bool pumpToolWindow(ToolSession* session);
// Closes the window if still open and frees the session. Null is fine.
void closeToolWindow(ToolSession* session);
// The window's X11 id (0 once closed).
unsigned long toolWindowId(const ToolSession* session);
#endif

} // namespace tavren::window
