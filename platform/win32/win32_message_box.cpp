// The message box on Windows: the system's own, modal as the platform has it. Its loop
// dispatches the host's messages too; the answer reaches the owner as an event before the call
// returns.
#include "platform/win32/win32_window_state.h"

namespace tavren::window {

using namespace win32_detail;

bool openMessageBox(Window* owner, const MessageBoxOptions& box) {
    if (!alive(owner) || owner->popup != nullptr || owner->inMessageBox) return false;
    const std::wstring title = gfx::gdiplus_detail::wide(box.title != nullptr ? box.title : "");
    const std::wstring text = gfx::gdiplus_detail::wide(box.text != nullptr ? box.text : "");
    const UINT buttons = box.buttons == MessageButtons::yesNoCancel ? MB_YESNOCANCEL : MB_YESNO;
    HWND host = GetAncestor(owner->hwnd, GA_ROOT);
    owner->inMessageBox = true;
    const int result =
        MessageBoxW(host != nullptr ? host : owner->hwnd, text.c_str(), title.c_str(),
                    buttons | MB_ICONINFORMATION | MB_TOPMOST | MB_SETFOREGROUND);
    owner->inMessageBox = false;
    if (owner->freeAfterPopup) {
        UnregisterClassW(owner->className.c_str(), ownModule());
        delete owner;
        return true;
    }
    Event e;
    e.kind = EventKind::messageBoxClosed;
    // Without a Cancel button Escape and the close box answer No, as on Linux.
    e.choice = result == IDYES                                          ? answerYes
               : result == IDNO || box.buttons == MessageButtons::yesNo ? answerNo
                                                                        : answerCancel;
    if (alive(owner)) deliver(owner, e);
    return true;
}

} // namespace tavren::window
