// The system clipboard and the keyboard focus for the editor's window (the message box itself
// is in win32_message_box.cpp).
#include "platform/window.h"

#include <windows.h>

#include <cstring>

namespace tavren::window {

namespace {

// The owner the user sees the box come from: the editor, else whatever window is active.
HWND ownerWindow(Window* owner) {
    HWND hwnd = owner != nullptr ? static_cast<HWND>(nativeHandle(owner)) : nullptr;
    if (hwnd == nullptr) hwnd = GetActiveWindow();
    if (hwnd == nullptr) hwnd = GetForegroundWindow();
    return hwnd;
}

} // namespace

bool copyTextToClipboard(Window* owner, std::string_view text) {
    if (!OpenClipboard(ownerWindow(owner))) return false;
    EmptyClipboard();
    bool placed = false;
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
        if (void* bytes = GlobalLock(memory)) {
            std::memcpy(bytes, text.data(), text.size());
            static_cast<char*>(bytes)[text.size()] = '\0';
            GlobalUnlock(memory);
            // From here on the clipboard owns the memory.
            placed = SetClipboardData(CF_TEXT, memory) != nullptr;
        }
        if (!placed) GlobalFree(memory);
    }
    CloseClipboard();
    return placed;
}

void focusTopLevel(Window* window) {
    HWND hwnd = window != nullptr ? static_cast<HWND>(nativeHandle(window)) : nullptr;
    if (hwnd == nullptr) return;
    if (HWND root = GetAncestor(hwnd, GA_ROOT)) SetFocus(root);
}

} // namespace tavren::window
