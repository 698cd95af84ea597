// The editor's window: a child of the window the host hands to the editor, with a repeating
// timer, repaint requests, pointer capture and keyboard focus. Everything it reports arrives as
// an Event through one handler, on the thread that pumps the window.
//
// On Linux the window has its own X display connection; the host's effEditIdle calls pump(),
// which reads the connection, delivers the timer and the pending paint. A host that destroys the
// parent first, or a connection that breaks, ends the window with a destroy event and never
// takes the host process down.
//
// On Windows the host's message loop delivers everything to the window procedure, which turns
// the messages into events as they arrive; pump() only reports whether the window still exists.
#pragma once

#include "platform/gfx.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace tavren::window {

enum class EventKind {
    paint,       // bring the picture up to date and present() what changed, and `area` (client
                 // coordinates) whole: what the system lost; empty when only asked for
    timer,       // the repeating timer ticked
    mouseMove,   // x, y: client pixels
    mouseDown,   // left button
    mouseUp,     // left button
    doubleClick, // second left press within the double-click time and distance
    rightDown,   // right button
    wheel,       // wheelDelta: +120 per notch away from the user, -120 towards
    keyDown,     // keyCode: a Windows virtual-key code; character: its Unicode character or 0
    boxAnswered, // answer: how the message box that showMessageBox left pending was answered
    destroy,     // the window is gone (closed, or its parent destroyed); the last event
};

enum class MessageButtons { yesNo, yesNoCancel };
enum class MessageChoice { pending, yes, no, cancel };

struct Event {
    EventKind kind = EventKind::paint;
    int x = 0;
    int y = 0;
    bool shift = false;
    int wheelDelta = 0;
    int keyCode = 0;
    std::uint32_t character = 0;
    gfx::RectI area;                               // paint
    MessageChoice answer = MessageChoice::pending; // boxAnswered
};

// Returns whether the event was used. An event that was not (also one whose handling faulted) gets
// the system's default handling: on Windows DefWindowProcW; on X11 a wheel event is passed on to
// the parent window, so the host can scroll.
using EventHandler = bool (*)(void* context, const Event& event);

struct Options {
    const char* className = "";
    const char* title = "";
    int width = 0;
    int height = 0;
    int cornerDiameter = 0;     // > 0: the window's shape is a rounded rectangle with these corners
    int timerMs = 0;            // > 0: a timer event about this often, delivered from pump()
                                // (on Windows from the host's message loop)
    bool darkHostFrame = false; // Windows: dark caption and border on the host's frame window
};

struct Window; // one open window; owned by the caller from create() to destroy()

// Creates the window as a child of parent (on Linux an X11 window id, on Windows an HWND). Null
// when there is no parent, no display or the window cannot be made; the handler is not called then.
Window* create(void* parent, const Options& options, EventHandler handler, void* context);
// Destroys the window (destroy event first, unless one was delivered) and frees it. Null is fine.
void destroy(Window* window);

// Handles everything pending: input, exposure, the timer, repaint requests. Returns false once
// the window is gone (a destroy event was delivered); destroy() must still be called.
bool pump(Window* window);
// Asks for a paint event at the next pump (on Windows from the host's loop). Its area holds only
// what the system needs drawn again; the handler presents what it changed. A window that is
// unmapped or fully covered gets its paint once it shows again.
void invalidate(Window* window);
// Whether the window still exists (its parent may have been destroyed under it).
bool alive(const Window* window);
// The native handle (on Linux the X11 window id, on Windows the HWND), null when gone.
void* nativeHandle(const Window* window);

// Client size in pixels.
int width(const Window* window);
int height(const Window* window);
// Resizes the client keeping the position (the rounded shape follows the new size).
void resize(Window* window, int width, int height);

// Copies the area (client pixels, right and bottom exclusive) of the layer to the same place in
// the window. The layer is the window's picture: pixel (x, y) of the layer is pixel (x, y) of
// the client.
void present(Window* window, const gfx::Layer& layer, gfx::RectI area);
// The same for several areas (they may overlap), each copied on its own.
void presentAreas(Window* window, const gfx::Layer& layer, std::span<const gfx::RectI> areas);

// Sends all pointer input to the window until releaseMouse, also outside it.
void captureMouse(Window* window);
void releaseMouse(Window* window);
// Gives the window the keyboard focus.
void focus(Window* window);

// Hides the host's window around this one: the top-level window that holds it when that is
// smaller than this window's size + margin both ways (a host frame just around the plug-in),
// otherwise the direct parent, or the window itself when it has no parent.
void hideHostWindow(Window* window, int margin);

// A popup menu of itemCount rows of itemHeight pixels, padding above the first and below the
// last, drawn by the caller.
struct PopupMenu {
    int x = 0; // top-left corner in the owner's client pixels
    int y = 0;
    int width = 0;
    int itemHeight = 0;
    int itemCount = 0;
    int padding = 0;
    // Draws the whole menu into layer (the menu's size) with the row under the pointer (or
    // chosen by the arrow keys) highlighted; -1 for none.
    void (*draw)(void* context, gfx::Layer& layer, int hoverItem) = nullptr;
    void* context = nullptr;
};

// Shows the menu above everything at its place and returns when it closes: the row clicked
// (0 ..< itemCount), or -1 for a click outside, Escape or an owner that went away. While it is
// open the owner keeps its timer and paints but gets no input.
int trackPopupMenu(Window* owner, const PopupMenu& menu);

// A message box above everything, owned by the owner window, with the information icon: a title,
// a text of several lines (UTF-8; it may hold characters such as ✓ • —) and the buttons. On
// Windows it is modal, runs its own loop (which keeps dispatching the host's messages) and
// returns the choice; closing it counts as No (Cancel when there is one). On Linux it lives in
// the owner's event pump so that the host keeps working: the call returns pending and the
// choice arrives later as a boxAnswered event. A null or closed owner: Windows owns the box by
// the active, else the foreground window; Linux answers No at once.
MessageChoice showMessageBox(Window* owner, std::string_view title, std::string_view text,
                             MessageButtons buttons);

// Places the text (UTF-8) on the system clipboard as plain text, for the owner window. Windows:
// the 8-bit text format, the bytes as they are with a terminating zero, owned by the owner (the
// active, else the foreground window when it is null). Linux: the owner's window owns the
// CLIPBOARD selection and answers requests for it from its pump while it is open; when it closes
// it hands the text to a running clipboard manager. False when the clipboard could not be opened
// or taken.
bool copyTextToClipboard(Window* owner, std::string_view text);

// Gives the keyboard focus to the top-level window that holds the window (the host's frame).
void focusTopLevel(Window* window);

} // namespace tavren::window
