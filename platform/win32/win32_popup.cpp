// The pop-up: the drawn program menu as a pop-up window of its own, with its own message
// loop until a row is chosen or the menu is dismissed.
#include "platform/win32/win32_window_state.h"

#include <windowsx.h>

namespace tavren::window {

using namespace win32_detail;

namespace {

constexpr wchar_t kMenuClassName[] = L"TavrenGrindProgramMenuCls";

struct MenuState {
    const PopupMenu* menu = nullptr;
    gfx::Layer layer;
    int hover = -1;
    int result = -1;
    bool done = false;
};

int menuRowAt(const PopupMenu& menu, int height, int x, int y) {
    if (x < 0 || x >= menu.width || y < menu.padding || y >= height - menu.padding) return -1;
    const int row = (y - menu.padding) / menu.itemHeight;
    return row < menu.itemCount ? row : -1;
}

void showMenuLayer(HWND hwnd, HDC target, MenuState& state) {
    state.menu->draw(state.menu->context, state.layer, state.hover);
    if (HDC source = CreateCompatibleDC(target)) {
        HGDIOBJ before = SelectObject(source, gfx::gdiplus_detail::surfaceOf(state.layer)->dib);
        BitBlt(target, 0, 0, state.layer.width(), state.layer.height(), source, 0, 0, SRCCOPY);
        SelectObject(source, before);
        DeleteDC(source);
    }
    (void)hwnd;
}

void setMenuHover(HWND hwnd, MenuState& state, int row) {
    if (row == state.hover) return;
    state.hover = row;
    InvalidateRect(hwnd, nullptr, FALSE);
}

LRESULT CALLBACK menuProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    auto* state = reinterpret_cast<MenuState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (state == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    const int height = state->layer.height();
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(hwnd, &ps)) {
            showMenuLayer(hwnd, dc, *state);
            EndPaint(hwnd, &ps);
        }
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEMOVE:
        setMenuHover(hwnd, *state,
                     menuRowAt(*state->menu, height, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (menuRowAt(*state->menu, height, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)) < 0 &&
            (GET_X_LPARAM(lParam) < 0 || GET_Y_LPARAM(lParam) < 0 ||
             GET_X_LPARAM(lParam) >= state->menu->width || GET_Y_LPARAM(lParam) >= height))
            state->done = true; // a click outside closes the menu without a choice
        return 0;
    case WM_LBUTTONUP: {
        const int row = menuRowAt(*state->menu, height, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        if (row >= 0) {
            state->result = row;
            state->done = true;
        }
        return 0;
    }
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_ESCAPE:
            state->done = true;
            break;
        case VK_UP:
            setMenuHover(hwnd, *state,
                         state->hover <= 0 ? state->menu->itemCount - 1 : state->hover - 1);
            break;
        case VK_DOWN:
            setMenuHover(hwnd, *state, (state->hover + 1) % state->menu->itemCount);
            break;
        case VK_RETURN:
            if (state->hover >= 0) {
                state->result = state->hover;
                state->done = true;
            }
            break;
        default:
            break;
        }
        return 0;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != hwnd) state->done = true;
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

bool registerMenuClass() {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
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

int trackPopupMenu(Window* owner, const PopupMenu& menu) {
    if (!alive(owner) || menu.itemCount <= 0 || menu.itemHeight <= 0 || menu.width <= 0 ||
        menu.draw == nullptr || !registerMenuClass())
        return -1;
    MenuState state;
    state.menu = &menu;
    const int height = menu.itemCount * menu.itemHeight + 2 * menu.padding;
    if (!state.layer.create(menu.width, height)) return -1;
    POINT at{menu.x, menu.y};
    ClientToScreen(owner->hwnd, &at);
    HWND popup =
        CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kMenuClassName, L"", WS_POPUP, at.x, at.y,
                        menu.width, height, owner->hwnd, nullptr, ownModule(), &state);
    if (popup == nullptr) return -1;
    ShowWindow(popup, SW_SHOWNA);
    UpdateWindow(popup);
    SetCapture(popup);
    // The menu's own loop, as a system menu has: everything else keeps being dispatched (the
    // editor's timer and paints among it), but the editor's own input is dropped and the keys
    // go to the menu.
    MSG message;
    while (!state.done && IsWindow(popup) && alive(owner)) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST)
            message.hwnd = popup;
        else if (message.hwnd == owner->hwnd && isInput(message.message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (GetCapture() == popup) ReleaseCapture();
    if (IsWindow(popup)) DestroyWindow(popup);
    return state.result;
}

} // namespace tavren::window
