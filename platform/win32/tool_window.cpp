/*
 * Shows a small borderless panel and runs its own message loop until the panel closes.
 * runToolWindow keeps a ToolState on its stack and passes it to the window at creation; toolProc
 * stores the pointer in the window and turns messages into events for the tool's input callback.
 * The ToolReply that comes back is carried out by apply, and paint lets the draw callback fill a
 * layer and copies it to the screen. Two helpers report the work area and the DPI values that
 * Windows offers for a window.
 */
#include "platform/tool_window.h"

#include "platform/win32/win32_window_state.h"

#include <algorithm>

namespace tavren::window {

namespace {

struct ToolState {
    ToolWindow tool;
    bool done = false;
};

// Null until WM_NCCREATE has stored the pointer and again after WM_NCDESTROY, so callers check it.
ToolState* stateOf(HWND hwnd) {
    return reinterpret_cast<ToolState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void paint(HWND hwnd, ToolState& state) {
    RECT client{};
    GetClientRect(hwnd, &client);
    gfx::Layer layer;
    // The client area may be empty, so the layer is made at least 1 by 1.
    if (!layer.create(std::max<int>(client.right, 1), std::max<int>(client.bottom, 1))) return;
    state.tool.draw(state.tool.context, layer);
    PAINTSTRUCT ps;
    HDC target = BeginPaint(hwnd, &ps);
    if (target != nullptr) {
        if (HDC source = CreateCompatibleDC(target)) {
            HGDIOBJ before = SelectObject(source, gfx::gdiplus_detail::surfaceOf(layer)->dib);
            BitBlt(target, 0, 0, layer.width(), layer.height(), source, 0, 0, SRCCOPY);
            // The bitmap still belongs to the layer; it is taken out of the device context before
            // that is deleted.
            SelectObject(source, before);
            DeleteDC(source);
        }
    }
    EndPaint(hwnd, &ps);
}

// Returns whether the reply closed the window.
bool apply(HWND hwnd, ToolState& state, const ToolReply& reply) {
    // Close is handled first and alone, because the window no longer exists afterwards for a
    // redraw or drag. The done flag is what ends the loop in runToolWindow.
    if (reply.close) {
        state.done = true;
        DestroyWindow(hwnd);
        return true;
    }
    if (reply.redraw) InvalidateRect(hwnd, nullptr, FALSE);
    if (reply.drag) {
        // Gives up the mouse and pretends the title bar was pressed, so Windows moves the
        // borderless panel itself. The call returns when the drag is over.
        ReleaseCapture();
        SendMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    }
    return false;
}

// The low half of lParam is x and the high half y: 0x0014000A gives x 10 and y 20.
Event pointerEvent(EventKind kind, LPARAM lParam) {
    Event event;
    event.kind = kind;
    // The client coordinates as unsigned 16-bit values, as the message carries them.
    event.x = LOWORD(lParam);
    event.y = HIWORD(lParam);
    return event;
}

LRESULT CALLBACK toolProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // Stores the ToolState that CreateWindowExW was given. Messages that arrive earlier find a
        // null state and get default handling.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        // The default handling is what gives the window its title.
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    ToolState* state = stateOf(hwnd);
    switch (message) {
    case WM_ERASEBKGND:
        // Claims the background is erased; paint covers the client area, and clearing it first
        // would flicker.
        return 1;
    case WM_PAINT:
        if (state != nullptr) {
            paint(hwnd, *state);
        } else {
            PAINTSTRUCT ps;
            // Even with nothing to draw, this pair marks the area as painted; otherwise WM_PAINT
            // would keep coming.
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
        }
        return 0;
    case WM_CLOSE:
        if (state != nullptr) {
            Event event;
            event.kind = EventKind::destroy;
            // The tool hears of the closing here, and its reply is ignored since the window goes
            // anyway. A close requested through a reply does not pass this way, so it brings no
            // destroy event.
            state->tool.input(state->tool.context, event);
            state->done = true;
        }
        DestroyWindow(hwnd);
        return 0;
    case WM_KEYDOWN:
        if (state != nullptr) {
            Event event;
            event.kind = EventKind::keyDown;
            event.keyCode = static_cast<int>(wParam);
            // Unless the key closed the panel, it goes on to the default handling below.
            if (apply(hwnd, *state, state->tool.input(state->tool.context, event))) return 0;
        }
        break;
    case WM_MOUSEMOVE:
        if (state != nullptr)
            apply(
                hwnd, *state,
                state->tool.input(state->tool.context, pointerEvent(EventKind::mouseMove, lParam)));
        return 0;
    case WM_LBUTTONDOWN:
        if (state != nullptr)
            apply(
                hwnd, *state,
                state->tool.input(state->tool.context, pointerEvent(EventKind::mouseDown, lParam)));
        return 0;
    case WM_NCDESTROY:
        // The state lives on the stack of runToolWindow, so a late message must not find the
        // pointer.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

std::wstring wideAscii(const char* text) {
    return gfx::gdiplus_detail::wide(text);
}

} // namespace

// Takes the monitor nearest to the window, or without a valid window the one under the cursor. If
// that fails, the primary screen's full size serves, and 1920 by 1080 if even that is unknown.
gfx::RectI monitorWorkArea(void* window) {
    HWND hwnd = static_cast<HWND>(window);
    HMONITOR monitor = nullptr;
    if (hwnd != nullptr && IsWindow(hwnd)) {
        monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
    } else {
        POINT cursor{};
        GetCursorPos(&cursor);
        monitor = MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY);
    }
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (monitor != nullptr && GetMonitorInfoW(monitor, &info))
        return {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    if (width <= 0) width = 1920;
    if (height <= 0) height = 1080;
    return {0, 0, width, height};
}

// Lists the values without choosing: first the one for the window, or for the system when there is
// no valid window, then that of the device context. They may differ, and the list can be shorter
// or empty if a source is lacking.
std::vector<int> displayDpiSources(void* window) {
    HWND hwnd = static_cast<HWND>(window);
    const bool valid = hwnd != nullptr && IsWindow(hwnd);
    std::vector<int> dpis;
    // Looked up at run time: older systems have neither.
    if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
        if (valid) {
            using ForWindow = UINT(WINAPI*)(HWND);
            if (auto forWindow = reinterpret_cast<ForWindow>(
                    reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow"))))
                dpis.push_back(static_cast<int>(forWindow(hwnd)));
        } else {
            using ForSystem = UINT(WINAPI*)();
            if (auto forSystem = reinterpret_cast<ForSystem>(
                    reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForSystem"))))
                dpis.push_back(static_cast<int>(forSystem()));
        }
    }
    HWND dcWindow = valid ? hwnd : nullptr;
    if (HDC dc = GetDC(dcWindow)) {
        dpis.push_back(GetDeviceCaps(dc, LOGPIXELSX));
        ReleaseDC(dcWindow, dc);
    }
    return dpis;
}

// Blocks until the panel is gone. False means that the window could not be created; how the user
// closed the panel is not reported.
bool runToolWindow(void* owner, const ToolWindow& tool) {
    HWND ownerWindow = static_cast<HWND>(owner);
    const bool ownerValid = ownerWindow != nullptr && IsWindow(ownerWindow);
    const std::wstring className = wideAscii(tool.className);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = toolProc;
    windowClass.hInstance = win32_detail::ownModule();
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = className.c_str();
    RegisterClassExW(&windowClass); // already registered by an earlier panel: fine

    gfx::RectI reference;
    RECT ownerRect{};
    if (ownerValid && GetWindowRect(ownerWindow, &ownerRect))
        reference = {ownerRect.left, ownerRect.top, ownerRect.right, ownerRect.bottom};
    else
        reference = monitorWorkArea(owner);
    // Centres the panel: a reference 1000 wide starting at 100 and a panel 400 wide give 100 + 300
    // = 400.
    const int left = reference.left + (reference.width() - tool.width) / 2;
    const int top = reference.top + (reference.height() - tool.height) / 2;

    ToolState state{tool, false};
    HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, className.c_str(),
                                wideAscii(tool.title).c_str(), WS_POPUP | WS_VISIBLE, left, top,
                                tool.width, tool.height, ownerValid ? ownerWindow : nullptr,
                                nullptr, win32_detail::ownModule(), &state);
    if (hwnd == nullptr) return false;
    // The region leaves out its right and bottom edges, hence the added 1: a panel 300 wide needs
    // 301 to keep its last column.
    if (HRGN region = CreateRoundRectRgn(0, 0, tool.width + 1, tool.height + 1, tool.cornerDiameter,
                                         tool.cornerDiameter)) {
        // The window owns the region from here on.
        if (SetWindowRgn(hwnd, region, TRUE) == 0) DeleteObject(region);
    }
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);

    MSG message;
    // The window can also vanish without done being set, for instance together with its owner, so
    // both are tested.
    while (!state.done && IsWindow(hwnd)) {
        // No window filter: the thread's other windows, the host's among them, keep getting their
        // messages while the panel is open.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // The thread is ending: the host's own loop must see the quit too.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (got < 0) break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // After a quit or an error the window may still exist. It has to go before state leaves scope,
    // as its procedure uses that pointer.
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    return true;
}

} // namespace tavren::window
