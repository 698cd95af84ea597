// The editor's window on Windows: a child window of the host's, driven by the host's message
// loop. The window procedure turns messages into Events; the handler's failure (a contained
// fault) hands the message to the default handling instead.
#include "platform/win32/win32_window_state.h"

#include <windowsx.h>

namespace tavren::window {

namespace win32_detail {

HINSTANCE ownModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ownModule), &module);
    return module;
}

} // namespace win32_detail

using namespace win32_detail;

namespace {

constexpr UINT_PTR kTimerId = 1;

} // namespace

bool win32_detail::deliver(Window* w, const Event& e) {
    return w->handler == nullptr || w->handler(w->context, e);
}

namespace {

Event pointerEvent(EventKind kind, WPARAM wParam, LPARAM lParam) {
    Event e;
    e.kind = kind;
    e.x = GET_X_LPARAM(lParam);
    e.y = GET_Y_LPARAM(lParam);
    e.shift = (wParam & MK_SHIFT) != 0;
    return e;
}

bool shiftHeld() {
    return GetKeyState(VK_SHIFT) < 0;
}

// The character of a typed UTF-16 unit; 0 while the first half of a pair waits for the second.
std::uint32_t character(Window* w, wchar_t unit) {
    if (unit >= 0xD800 && unit < 0xDC00) {
        w->highSurrogate = unit;
        return 0;
    }
    if (unit >= 0xDC00 && unit < 0xE000) {
        const wchar_t high = w->highSurrogate;
        w->highSurrogate = 0;
        if (high == 0) return 0;
        return 0x10000u + ((static_cast<std::uint32_t>(high) - 0xD800u) << 10) +
               (static_cast<std::uint32_t>(unit) - 0xDC00u);
    }
    return unit;
}

void applyShape(Window* w, int width, int height) {
    if (w->cornerDiameter <= 0) return;
    HRGN region =
        CreateRoundRectRgn(0, 0, width + 1, height + 1, w->cornerDiameter, w->cornerDiameter);
    // The system owns the region from here on.
    if (region != nullptr && SetWindowRgn(w->hwnd, region, TRUE) == 0) DeleteObject(region);
}

// The host's frame (the top-level window's direct child on the parent's chain, or the top of
// the chain) gets a dark caption and border where the system can colour them. Systems without
// the desktop window manager's attribute call simply keep their frame.
void darkenHostFrame(HWND parent) {
    const HWND root = GetAncestor(parent, GA_ROOT);
    HWND frame = parent;
    for (HWND next = GetParent(frame); next != nullptr && next != root; next = GetParent(frame))
        frame = next;
    HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
    if (dwm == nullptr) return;
    using SetAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
    if (auto set = reinterpret_cast<SetAttribute>(
            reinterpret_cast<void*>(GetProcAddress(dwm, "DwmSetWindowAttribute")))) {
        struct Attribute {
            DWORD id;
            DWORD value;
        };
        const Attribute attributes[] = {
            {20, 1},          // dark mode
            {19, 1},          // dark mode, as Windows 10 before 20H1 numbers it
            {35, 0x000F0A07}, // caption colour (COLORREF: blue, green, red)
            {34, 0x00221B16}, // border colour
            {36, 0x008C8278}, // caption text colour
        };
        for (const Attribute& a : attributes)
            set(frame, a.id, &a.value, sizeof a.value);
    }
    FreeLibrary(dwm);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* w = static_cast<Window*>(create->lpCreateParams);
        w->hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    auto* w = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (w == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);

    bool handled = true;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (BeginPaint(hwnd, &ps) == nullptr) break;
        // The update region holds only what the system lost (the editor's own requests are
        // internal paints): that is the event's area, and everything the handler presents goes
        // through a window context, so that changed areas outside the region reach it too.
        Event e;
        e.kind = EventKind::paint;
        e.area = {ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom};
        handled = deliver(w, e);
        EndPaint(hwnd, &ps);
        break;
    }
    case WM_PRINTCLIENT: {
        if (wParam == 0) break;
        RECT client;
        GetClientRect(hwnd, &client);
        Event e;
        e.kind = EventKind::paint;
        e.area = {0, 0, client.right, client.bottom};
        w->paintDc = reinterpret_cast<HDC>(wParam);
        handled = deliver(w, e);
        w->paintDc = nullptr;
        // What changed since the window's last paint went to the printed copy only: the window
        // shows the frame again whole (nothing is drawn anew for that).
        InvalidateRect(hwnd, nullptr, FALSE);
        break;
    }
    case WM_ERASEBKGND:
        return 1; // every paint covers the whole area it is asked for
    case WM_TIMER: {
        Event e;
        e.kind = EventKind::timer;
        handled = deliver(w, e);
        break;
    }
    case WM_MOUSEMOVE:
        handled = deliver(w, pointerEvent(EventKind::mouseMove, wParam, lParam));
        break;
    case WM_LBUTTONDOWN:
        handled = deliver(w, pointerEvent(EventKind::mouseDown, wParam, lParam));
        break;
    case WM_LBUTTONUP:
        handled = deliver(w, pointerEvent(EventKind::mouseUp, wParam, lParam));
        break;
    case WM_LBUTTONDBLCLK:
        handled = deliver(w, pointerEvent(EventKind::doubleClick, wParam, lParam));
        break;
    case WM_RBUTTONDOWN:
        handled = deliver(w, pointerEvent(EventKind::rightDown, wParam, lParam));
        break;
    case WM_MOUSEWHEEL: {
        // The wheel reports screen coordinates.
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hwnd, &at);
        Event e;
        e.kind = EventKind::wheel;
        e.x = at.x;
        e.y = at.y;
        e.shift = (GET_KEYSTATE_WPARAM(wParam) & MK_SHIFT) != 0;
        e.wheelDelta = GET_WHEEL_DELTA_WPARAM(wParam);
        handled = deliver(w, e);
        break;
    }
    case WM_KEYDOWN: {
        Event e;
        e.kind = EventKind::keyDown;
        e.keyCode = static_cast<int>(wParam);
        e.shift = shiftHeld();
        // The loop translated the key before dispatching it: its character, if it has one,
        // waits in the queue and is delivered together with the key.
        MSG typed;
        while (e.character == 0 && PeekMessageW(&typed, hwnd, WM_CHAR, WM_CHAR, PM_REMOVE))
            e.character = character(w, static_cast<wchar_t>(typed.wParam));
        handled = deliver(w, e);
        break;
    }
    case WM_CHAR: {
        // A character that came without its key (sent by the host, or input composition).
        Event e;
        e.kind = EventKind::keyDown;
        e.character = character(w, static_cast<wchar_t>(wParam));
        e.shift = shiftHeld();
        if (e.character != 0) handled = deliver(w, e);
        break;
    }
    case WM_DESTROY: {
        KillTimer(hwnd, kTimerId);
        if (!w->destroyDelivered) {
            w->destroyDelivered = true;
            Event e;
            e.kind = EventKind::destroy;
            deliver(w, e);
        }
        return 0;
    }
    case WM_NCDESTROY:
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        w->hwnd = nullptr;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    if (!handled) return DefWindowProcW(hwnd, message, wParam, lParam);
    return 0;
}

} // namespace

Window* create(void* parent, const Options& options, EventHandler handler, void* context) {
    const auto parentWindow = static_cast<HWND>(parent);
    if (parentWindow == nullptr || !IsWindow(parentWindow)) return nullptr;
    auto* w = new Window;
    w->handler = handler;
    w->context = context;
    w->className = gfx::gdiplus_detail::wide(options.className);
    w->cornerDiameter = options.cornerDiameter;

    const HINSTANCE module = ownModule();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = &windowProc;
    windowClass.hInstance = module;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = w->className.c_str();
    // Fails harmlessly when another open window registered it already.
    RegisterClassExW(&windowClass);

    const std::wstring title = gfx::gdiplus_detail::wide(options.title);
    // The handler is not called before create() returns a window: no messages that carry
    // events arrive during creation.
    const EventHandler keep = w->handler;
    w->handler = nullptr;
    HWND hwnd = CreateWindowExW(0, w->className.c_str(), title.c_str(),
                                WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, options.width,
                                options.height, parentWindow, nullptr, module, w);
    if (hwnd == nullptr) {
        UnregisterClassW(w->className.c_str(), module);
        delete w;
        return nullptr;
    }
    w->handler = keep;
    if (options.darkHostFrame) darkenHostFrame(parentWindow);
    applyShape(w, options.width, options.height);
    if (options.timerMs > 0) SetTimer(hwnd, kTimerId, static_cast<UINT>(options.timerMs), nullptr);
    return w;
}

void destroy(Window* w) {
    if (w == nullptr) return;
    if (w->hwnd != nullptr) DestroyWindow(w->hwnd); // WM_DESTROY delivers the destroy event
    if (w->popup != nullptr || w->inMessageBox) {
        // The pop-up's loop on the stack still reads the record; it frees it on its way out.
        w->freeAfterPopup = true;
        return;
    }
    // The class goes with the last window, so a library loaded anew never finds a class whose
    // procedure points into an earlier copy of itself. Refused while other windows use it.
    UnregisterClassW(w->className.c_str(), ownModule());
    delete w;
}

bool pump(Window* w) {
    return w != nullptr && !w->destroyDelivered;
}

void invalidate(Window* w) {
    // A hidden window is painted whole by the system once it shows again.
    if (alive(w) && IsWindowVisible(w->hwnd))
        RedrawWindow(w->hwnd, nullptr, nullptr, RDW_INTERNALPAINT);
}

bool alive(const Window* w) {
    return w != nullptr && !w->destroyDelivered && w->hwnd != nullptr && IsWindow(w->hwnd);
}

void* nativeHandle(const Window* w) {
    return alive(w) ? w->hwnd : nullptr;
}

int width(const Window* w) {
    RECT client{};
    if (alive(w)) GetClientRect(w->hwnd, &client);
    return client.right - client.left;
}

int height(const Window* w) {
    RECT client{};
    if (alive(w)) GetClientRect(w->hwnd, &client);
    return client.bottom - client.top;
}

void resize(Window* w, int width, int height) {
    if (!alive(w) || width < 1 || height < 1) return;
    SetWindowPos(w->hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    applyShape(w, width, height);
}

void present(Window* w, const gfx::Layer& layer, gfx::RectI area) {
    presentAreas(w, layer, std::span<const gfx::RectI>(&area, 1));
}

void presentAreas(Window* w, const gfx::Layer& layer, std::span<const gfx::RectI> areas) {
    if (!alive(w) || layer.empty() || areas.empty()) return;
    HDC target = w->paintDc != nullptr ? w->paintDc : GetDC(w->hwnd);
    if (target == nullptr) return;
    if (HDC source = CreateCompatibleDC(target)) {
        HGDIOBJ before = SelectObject(source, gfx::gdiplus_detail::surfaceOf(layer)->dib);
        for (const gfx::RectI& area : areas) {
            if (area.width() <= 0 || area.height() <= 0) continue;
            BitBlt(target, area.left, area.top, area.width(), area.height(), source, area.left,
                   area.top, SRCCOPY);
        }
        SelectObject(source, before);
        DeleteDC(source);
    }
    if (target != w->paintDc) ReleaseDC(w->hwnd, target);
}

void captureMouse(Window* w) {
    if (alive(w)) SetCapture(w->hwnd);
}

void releaseMouse(Window* w) {
    if (alive(w) && GetCapture() == w->hwnd) ReleaseCapture();
}

void focus(Window* w) {
    if (alive(w)) SetFocus(w->hwnd);
}

void hideHostWindow(Window* w, int margin) {
    if (!alive(w)) return;
    RECT own{};
    GetWindowRect(w->hwnd, &own);
    HWND root = GetAncestor(w->hwnd, GA_ROOT);
    RECT frame{};
    if (root != nullptr && root != w->hwnd && IsWindow(root) && GetWindowRect(root, &frame) &&
        frame.right - frame.left < own.right - own.left + margin &&
        frame.bottom - frame.top < own.bottom - own.top + margin) {
        // A top-level window that small is the host's own frame around the plug-in.
        ShowWindow(root, SW_HIDE);
        return;
    }
    HWND parent = GetParent(w->hwnd);
    ShowWindow(parent != nullptr && IsWindow(parent) ? parent : w->hwnd, SW_HIDE);
}

} // namespace tavren::window
