// The system's message box and clipboard for the editor's window.
#include "platform/window.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace tavren::window {

namespace {

// The owner the user sees the box come from: the editor, else whatever window is active.
HWND ownerWindow(Window* owner) {
    // Each step is tried only while no window is found. The result may still be null, which the
    // message box and the clipboard both accept.
    HWND hwnd = owner != nullptr ? static_cast<HWND>(nativeHandle(owner)) : nullptr;
    if (hwnd == nullptr) hwnd = GetActiveWindow();
    if (hwnd == nullptr) hwnd = GetForegroundWindow();
    return hwnd;
}

// Converts in two calls, the first measuring and the second filling. As the length is passed
// explicitly, the view needs no terminating zero and none is counted: the two bytes of "é" give a
// length of 1.
std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), length);
    return out;
}

} // namespace

MessageChoice showMessageBox(Window* owner, std::string_view title, std::string_view text,
                             MessageButtons buttons) {
    const UINT style = (buttons == MessageButtons::yesNoCancel ? MB_YESNOCANCEL : MB_YESNO) |
                       MB_ICONINFORMATION | MB_TOPMOST;
    switch (MessageBoxW(ownerWindow(owner), wide(text).c_str(), wide(title).c_str(), style)) {
    case IDYES:
        return MessageChoice::yes;
    case IDCANCEL:
        // A box without a Cancel button must not report a choice its caller did not offer, so this
        // becomes a no.
        return buttons == MessageButtons::yesNoCancel ? MessageChoice::cancel : MessageChoice::no;
    // Also reached when the box could not be shown and MessageBoxW returned 0.
    default:
        return MessageChoice::no;
    }
}

bool copyTextToClipboard(Window* owner, std::string_view text) {
    if (!OpenClipboard(ownerWindow(owner))) return false;
    // Has to come before SetClipboardData: it frees the old contents and makes the opening window
    // the owner.
    EmptyClipboard();
    bool placed = false;
    // The clipboard requires movable memory. The extra byte is the terminating zero by which
    // CF_TEXT marks its end, so "abc" takes 4 bytes.
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
        if (void* bytes = GlobalLock(memory)) {
            std::memcpy(bytes, text.data(), text.size());
            static_cast<char*>(bytes)[text.size()] = '\0';
            GlobalUnlock(memory);
            // From here on the clipboard owns the memory.
            placed = SetClipboardData(CF_TEXT, memory) != nullptr;
        }
        // Freed here only if the clipboard did not take it; freeing memory it has accepted would
        // leave it with a dead handle.
        if (!placed) GlobalFree(memory);
    }
    CloseClipboard();
    return placed;
}

void focusTopLevel(Window* window) {
    HWND hwnd = window != nullptr ? static_cast<HWND>(nativeHandle(window)) : nullptr;
    if (hwnd == nullptr) return;
    // Climbs to the top of the parent chain, so for an editor embedded as a child the focus goes
    // to the window around it.
    if (HWND root = GetAncestor(hwnd, GA_ROOT)) SetFocus(root);
}

} // namespace tavren::window
