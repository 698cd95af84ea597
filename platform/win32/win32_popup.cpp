// The pop-up: the drawn menu as a pop-up window of its own, with its own message loop until its
// input closes it, as a system menu has. The loop dispatches the host's messages too, so the host
// stays responsive; its end reaches the owner as a popupClosed event before the call returns.
#include "platform/win32/win32_window_state.h"

#include <windowsx.h>

namespace tavren::window {

using namespace win32_detail;

namespace {

constexpr wchar_t kMenuClassName[] = L"TavrenGrindProgramMenuCls";

// Lives on openPopupMenu()'s stack. The menu window's user data and the owner's popup field both
// point at it, so the window must be gone and the field cleared before that call returns.
struct MenuState {
    PopupMenu menu;
    gfx::Layer layer;
    bool done = false;
    bool answered = false;  // closed by its input
    bool dismissed = false; // closed by dismissPopup(): no event
    int choice = -1;
};

// Has the menu draw itself into the layer on each paint, then copies the layer whole. The earlier
// bitmap goes back into the context before it is deleted, which leaves the layer's own bitmap
// selected nowhere.
void showMenuLayer(HDC target, MenuState& state) {
    state.menu.draw(state.menu.context, state.layer);
    if (HDC source = CreateCompatibleDC(target)) {
        HGDIOBJ before = SelectObject(source, gfx::gdiplus_detail::surfaceOf(state.layer)->dib);
        BitBlt(target, 0, 0, state.layer.width(), state.layer.height(), source, 0, 0, SRCCOPY);
        SelectObject(source, before);
        DeleteDC(source);
    }
}

// Closing only sets flags here: openPopupMenu()'s loop sees done after the dispatch returns and
// destroys the window itself.
void take(HWND hwnd, MenuState& state, const Event& e) {
    const PopupReply reply = state.menu.input(state.menu.context, e);
    if (reply.redraw) InvalidateRect(hwnd, nullptr, FALSE);
    if (reply.close) {
        state.done = true;
        state.answered = true;
        state.choice = reply.choice;
    }
}

// The coordinates are read as signed because the captured mouse also reports points outside the
// menu: 5 pixels left of it arrives as -5, not 65531.
Event pointer(EventKind kind, LPARAM lParam) {
    Event e;
    e.kind = kind;
    e.x = GET_X_LPARAM(lParam);
    e.y = GET_Y_LPARAM(lParam);
    return e;
}

LRESULT CALLBACK menuProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    auto* state = reinterpret_cast<MenuState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages sent before WM_NCCREATE has stored the state get the default handling.
    if (state == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(hwnd, &ps)) {
            showMenuLayer(dc, *state);
            EndPaint(hwnd, &ps);
        }
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEMOVE:
        take(hwnd, *state, pointer(EventKind::mouseMove, lParam));
        return 0;
    case WM_LBUTTONDOWN:
        take(hwnd, *state, pointer(EventKind::mouseDown, lParam));
        return 0;
    case WM_RBUTTONDOWN:
        take(hwnd, *state, pointer(EventKind::rightDown, lParam));
        return 0;
    case WM_LBUTTONUP:
        take(hwnd, *state, pointer(EventKind::mouseUp, lParam));
        return 0;
    case WM_KEYDOWN: {
        Event e;
        e.kind = EventKind::keyDown;
        e.keyCode = static_cast<int>(wParam);
        take(hwnd, *state, e);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the capture, or it was released: the menu ends without an answer, so
        // the owner gets choice -1.
        if (reinterpret_cast<HWND>(lParam) != hwnd) state->done = true;
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

bool registerMenuClass() {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    // The class stays registered after a menu closes, and registering the same name again would
    // fail, so later menus stop here.
    if (GetClassInfoExW(ownModule(), kMenuClassName, &existing)) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = menuProc;
    wc.hInstance = ownModule();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kMenuClassName;
    return RegisterClassExW(&wc) != 0;
}

bool isInput(UINT message) {
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_KEYFIRST && message <= WM_KEYLAST);
}

} // namespace

// False means no menu was shown and no event follows. After true the owner may already have been
// freed, by destroy() during the loop or by its own handler.
bool openPopupMenu(Window* owner, const PopupMenu& menu) {
    if (!alive(owner) || owner->popup != nullptr || owner->inMessageBox || menu.width <= 0 ||
        menu.height <= 0 || menu.draw == nullptr || menu.input == nullptr || !registerMenuClass())
        return false;
    MenuState state;
    state.menu = menu;
    if (!state.layer.create(menu.width, menu.height)) return false;
    POINT at{menu.x, menu.y};
    ClientToScreen(owner->hwnd, &at);
    HWND popup =
        CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kMenuClassName, L"", WS_POPUP, at.x, at.y,
                        menu.width, menu.height, owner->hwnd, nullptr, ownModule(), &state);
    if (popup == nullptr) return false;
    // From here popupOpen() reports the menu, and destroy() leaves the record for this function to
    // free.
    owner->popup = &state;
    // Shown without activation, so the keyboard focus stays where it was; the loop therefore
    // redirects the keys.
    ShowWindow(popup, SW_SHOWNA);
    UpdateWindow(popup);
    SetCapture(popup);
    // Everything else keeps being dispatched (the editor's timer and paints among it), but the
    // editor's own input is dropped and the keys go to the menu.
    MSG message;
    while (!state.done && IsWindow(popup) && alive(owner)) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            // WM_QUIT was meant for the host's outer loop, so it is posted again with its exit
            // code.
            if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        // Redirected before TranslateMessage(), so that the characters made from the keys go to
        // the menu too.
        if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST)
            message.hwnd = popup;
        else if (message.hwnd == owner->hwnd && isInput(message.message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (GetCapture() == popup) ReleaseCapture();
    if (IsWindow(popup)) DestroyWindow(popup);
    // Cleared before the event is delivered, so the handler can open another menu, or destroy the
    // owner at once.
    owner->popup = nullptr;
    // destroy() ran inside the loop and left the class and the record to be released here; no
    // event is sent.
    if (owner->freeAfterPopup) {
        UnregisterClassW(owner->className.c_str(), ownModule());
        delete owner;
        return true;
    }
    if (!state.dismissed && alive(owner)) {
        Event e;
        e.kind = EventKind::popupClosed;
        e.choice = state.answered ? state.choice : -1;
        deliver(owner, e);
    }
    return true;
}

bool popupOpen(const Window* owner) {
    return owner != nullptr && (owner->popup != nullptr || owner->inMessageBox);
}

// Only marks the state: the loop ends once the message being dispatched returns, and an answer
// already given is dropped.
void dismissPopup(Window* owner) {
    if (owner == nullptr || owner->popup == nullptr) return;
    auto* state = static_cast<MenuState*>(owner->popup);
    state->done = true;
    state->dismissed = true;
}

} // namespace tavren::window
