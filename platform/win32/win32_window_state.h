// What the Win32 window files share: the window's record and the module the window classes
// belong to. Private to platform/win32/.
#pragma once

#include "platform/win32/gfx_gdiplus.h"
#include "platform/window.h"

#include <string>

namespace tavren::window {

struct Window {
    HWND hwnd = nullptr;
    EventHandler handler = nullptr;
    void* context = nullptr;
    std::wstring className;
    int cornerDiameter = 0;
    bool destroyDelivered = false;
    HDC paintDc = nullptr;       // the target while WM_PRINTCLIENT is being handled
    wchar_t highSurrogate = 0;   // the first half of a character typed in two messages
    void* popup = nullptr;       // the open pop-up menu's state while its loop runs
    bool inMessageBox = false;   // the message box's loop runs
    bool freeAfterPopup = false; // destroyed from inside the pop-up's or message box's loop
};

namespace win32_detail {

// The module this code is in (the plug-in's DLL), which owns the window classes it registers.
HINSTANCE ownModule();
// Hands the event to the window's handler; whether it was used.
bool deliver(Window* w, const Event& e);

} // namespace win32_detail

} // namespace tavren::window
