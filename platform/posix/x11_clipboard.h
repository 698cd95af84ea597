// The editor window as the owner of the X11 CLIPBOARD selection (platform-internal). X11 has no
// clipboard store: the text stays with the window that copied it, which answers every paste
// from its event pump. When that window closes, the text is handed to a clipboard manager if
// one runs, so that a paste after the editor closed still finds it.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace tavren::window::x11 {

struct Clipboard;

// Makes window the owner of CLIPBOARD holding text (replacing what it held before). False when
// the server gave the selection to someone else.
bool offerClipboard(Clipboard*& clipboard, Display* display, ::Window window, std::string text);

// Answers a paste (SelectionRequest) or gives the text up (SelectionClear). True when the event
// was one of those and is used; any other event is left to the caller.
bool clipboardEvent(Clipboard*& clipboard, Display* display, const XEvent& event);

// Before the window goes: hands the text over to the clipboard manager when one runs and the
// window still owns the selection (waiting at most a second for it to take the text), then
// frees the clipboard. On a broken connection it only frees.
void releaseClipboard(Clipboard*& clipboard, Display* display, bool connectionUsable);

} // namespace tavren::window::x11
