// The editor window on Xlib: a child of the host's X11 window on a display connection of its
// own, so the plug-in never touches the host's connection or event queue.
#include "platform/window.h"

#include "platform/clock.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace tavren::window {

struct Window {
    Display* display = nullptr;
    ::Window id = 0;
    Visual* visual = nullptr;
    Colormap colormap = 0; // own colormap, 0 when the default one is used
    GC gc = nullptr;
    int width = 0;
    int height = 0;
    Options options;
    EventHandler handler = nullptr;
    void* context = nullptr;

    bool alive = true;
    bool broken = false; // the display connection failed
    bool destroyDelivered = false;
    bool dirty = false;
    gfx::RectI exposed; // union of exposed areas since the last paint; empty when none
    std::uint64_t lastTimerMs = 0;
    bool grabbed = false;
    std::uint64_t lastClickMs = 0;
    int lastClickX = 0;
    int lastClickY = 0;
    bool lastClickWasDouble = false;
};

namespace {

constexpr std::uint64_t kDoubleClickMs = 500;
constexpr int kDoubleClickDistance = 2; // pixels either way
constexpr int kWheelNotch = 120;

// --- X errors -------------------------------------------------------------------------------
// Xlib's error handlers are one per process. Ours take the errors of the editor's own
// connections (a window that went away with the host's parent answers BadWindow, a server that
// went away breaks the connection; neither is a reason to end the host) and hand every other
// connection's errors to the handlers that were there before.

struct ErrorRegistry {
    std::mutex mutex;
    std::vector<std::pair<Display*, int>> displays; // connection, last error code
    XErrorHandler previous = nullptr;
    XIOErrorHandler previousIo = nullptr;
    bool installed = false;
};

ErrorRegistry& registry() {
    static ErrorRegistry r;
    return r;
}

int onXError(Display* display, XErrorEvent* event) {
    XErrorHandler previous;
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        for (auto& entry : registry().displays) {
            if (entry.first == display) {
                entry.second = event->error_code;
                return 0;
            }
        }
        previous = registry().previous;
    }
    return previous != nullptr ? previous(display, event) : 0;
}

bool isOurs(Display* display) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    for (const auto& entry : registry().displays)
        if (entry.first == display) return true;
    return false;
}

// Returning lets the connection's exit handler below run instead of Xlib's, which exits.
int onXIoError(Display* display) {
    if (isOurs(display)) return 0;
    XIOErrorHandler previous;
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        previous = registry().previousIo;
    }
    return previous != nullptr ? previous(display) : 0;
}

void registerDisplay(Display* display) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().displays.emplace_back(display, 0);
    if (!registry().installed) {
        registry().previous = XSetErrorHandler(onXError);
        registry().previousIo = XSetIOErrorHandler(onXIoError);
        registry().installed = true;
    }
}

void unregisterDisplay(Display* display) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    auto& list = registry().displays;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [display](const auto& e) { return e.first == display; }),
               list.end());
    if (list.empty() && registry().installed) {
        // Put the earlier handler back only if nobody replaced ours in the meantime; the
        // library may be unloaded after this, and a handler pointing into it must not stay.
        XErrorHandler current = XSetErrorHandler(registry().previous);
        if (current != onXError) XSetErrorHandler(current);
        XIOErrorHandler currentIo = XSetIOErrorHandler(registry().previousIo);
        if (currentIo != onXIoError) XSetIOErrorHandler(currentIo);
        registry().installed = false;
        registry().previous = nullptr;
        registry().previousIo = nullptr;
    }
}

// Waits for the server to handle everything sent so far; returns and clears the last error.
int syncErrors(Display* display) {
    XSync(display, False);
    std::lock_guard<std::mutex> lock(registry().mutex);
    for (auto& entry : registry().displays) {
        if (entry.first == display) return std::exchange(entry.second, 0);
    }
    return 0;
}

// A broken connection (server gone) must not exit the host: the window just ends. Once this
// ran, Xlib refuses every further request on the connection.
void onIoErrorExit(Display*, void* window) {
    static_cast<Window*>(window)->broken = true;
}

// --- helpers --------------------------------------------------------------------------------

void deliver(Window* w, const Event& e) {
    if (w->handler != nullptr) (void)w->handler(w->context, e);
}

void deliverDestroy(Window* w) {
    if (w->destroyDelivered) return;
    w->destroyDelivered = true;
    w->alive = false;
    Event e;
    e.kind = EventKind::destroy;
    deliver(w, e);
}

void applyShape(Window* w) {
    const int d = w->options.cornerDiameter;
    int eventBase = 0;
    int errorBase = 0;
    if (d <= 0 || !XShapeQueryExtension(w->display, &eventBase, &errorBase)) return;
    const auto uw = static_cast<unsigned>(w->width);
    const auto uh = static_cast<unsigned>(w->height);
    Pixmap mask = XCreatePixmap(w->display, w->id, uw, uh, 1);
    GC gc = XCreateGC(w->display, mask, 0, nullptr);
    XSetForeground(w->display, gc, 0);
    XFillRectangle(w->display, mask, gc, 0, 0, uw, uh);
    XSetForeground(w->display, gc, 1);
    const int r = d / 2;
    const auto ud = static_cast<unsigned>(d);
    if (w->width > d && w->height > d) {
        XFillRectangle(w->display, mask, gc, r, 0, uw - ud, uh);
        XFillRectangle(w->display, mask, gc, 0, r, uw, uh - ud);
        XFillArc(w->display, mask, gc, 0, 0, ud, ud, 0, 360 * 64);
        XFillArc(w->display, mask, gc, w->width - d - 1, 0, ud, ud, 0, 360 * 64);
        XFillArc(w->display, mask, gc, 0, w->height - d - 1, ud, ud, 0, 360 * 64);
        XFillArc(w->display, mask, gc, w->width - d - 1, w->height - d - 1, ud, ud, 0, 360 * 64);
    } else {
        XFillRectangle(w->display, mask, gc, 0, 0, uw, uh);
    }
    XShapeCombineMask(w->display, w->id, ShapeBounding, 0, 0, mask, ShapeSet);
    XFreeGC(w->display, gc);
    XFreePixmap(w->display, mask);
}

int virtualKey(KeySym sym) {
    if (sym >= XK_0 && sym <= XK_9) return static_cast<int>(0x30 + (sym - XK_0));
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<int>(0x60 + (sym - XK_KP_0));
    if (sym >= XK_a && sym <= XK_z) return static_cast<int>(0x41 + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z) return static_cast<int>(0x41 + (sym - XK_A));
    if (sym >= XK_F1 && sym <= XK_F12) return static_cast<int>(0x70 + (sym - XK_F1));
    switch (sym) {
    case XK_BackSpace:
        return 0x08;
    case XK_Tab:
        return 0x09;
    case XK_Return:
    case XK_KP_Enter:
        return 0x0D;
    case XK_Shift_L:
    case XK_Shift_R:
        return 0x10;
    case XK_Control_L:
    case XK_Control_R:
        return 0x11;
    case XK_Escape:
        return 0x1B;
    case XK_space:
        return 0x20;
    case XK_End:
        return 0x23;
    case XK_Home:
        return 0x24;
    case XK_Left:
        return 0x25;
    case XK_Up:
        return 0x26;
    case XK_Right:
        return 0x27;
    case XK_Down:
        return 0x28;
    case XK_Delete:
        return 0x2E;
    case XK_KP_Multiply:
        return 0x6A;
    case XK_KP_Add:
        return 0x6B;
    case XK_KP_Subtract:
        return 0x6D;
    case XK_KP_Decimal:
        return 0x6E;
    case XK_KP_Divide:
        return 0x6F;
    case XK_plus:
    case XK_equal:
        return 0xBB;
    case XK_comma:
        return 0xBC;
    case XK_minus:
        return 0xBD;
    case XK_period:
        return 0xBE;
    default:
        return 0;
    }
}

void translate(Window* w, XEvent& xe) {
    Event e;
    switch (xe.type) {
    case Expose: {
        const gfx::RectI r{xe.xexpose.x, xe.xexpose.y, xe.xexpose.x + xe.xexpose.width,
                           xe.xexpose.y + xe.xexpose.height};
        if (w->exposed.width() <= 0 || w->exposed.height() <= 0) {
            w->exposed = r;
        } else {
            w->exposed.left = std::min(w->exposed.left, r.left);
            w->exposed.top = std::min(w->exposed.top, r.top);
            w->exposed.right = std::max(w->exposed.right, r.right);
            w->exposed.bottom = std::max(w->exposed.bottom, r.bottom);
        }
        return;
    }
    case ConfigureNotify:
        // A size the host gave the window (our own resizes arrive here with the size already
        // taken): the shape and the picture follow it.
        if (xe.xconfigure.window == w->id &&
            (xe.xconfigure.width != w->width || xe.xconfigure.height != w->height)) {
            w->width = xe.xconfigure.width;
            w->height = xe.xconfigure.height;
            applyShape(w);
            w->dirty = true;
        }
        return;
    case DestroyNotify:
        if (xe.xdestroywindow.window == w->id) w->alive = false;
        return;
    case MotionNotify:
        e.kind = EventKind::mouseMove;
        e.x = xe.xmotion.x;
        e.y = xe.xmotion.y;
        e.shift = (xe.xmotion.state & ShiftMask) != 0;
        deliver(w, e);
        return;
    case ButtonPress: {
        e.x = xe.xbutton.x;
        e.y = xe.xbutton.y;
        e.shift = (xe.xbutton.state & ShiftMask) != 0;
        switch (xe.xbutton.button) {
        case Button1: {
            const std::uint64_t now = platform::tickMilliseconds();
            const bool isDouble = !w->lastClickWasDouble && w->lastClickMs != 0 &&
                                  now - w->lastClickMs <= kDoubleClickMs &&
                                  std::abs(e.x - w->lastClickX) <= kDoubleClickDistance &&
                                  std::abs(e.y - w->lastClickY) <= kDoubleClickDistance;
            w->lastClickMs = now;
            w->lastClickX = e.x;
            w->lastClickY = e.y;
            w->lastClickWasDouble = isDouble;
            e.kind = isDouble ? EventKind::doubleClick : EventKind::mouseDown;
            break;
        }
        case Button3:
            e.kind = EventKind::rightDown;
            break;
        case Button4:
        case Button5:
            e.kind = EventKind::wheel;
            e.wheelDelta = xe.xbutton.button == Button4 ? kWheelNotch : -kWheelNotch;
            break;
        default:
            return;
        }
        deliver(w, e);
        return;
    }
    case ButtonRelease:
        if (xe.xbutton.button != Button1) return;
        e.kind = EventKind::mouseUp;
        e.x = xe.xbutton.x;
        e.y = xe.xbutton.y;
        e.shift = (xe.xbutton.state & ShiftMask) != 0;
        deliver(w, e);
        return;
    case KeyPress: {
        char text[8] = {};
        KeySym sym = NoSymbol;
        const int count = XLookupString(&xe.xkey, text, sizeof text, &sym, nullptr);
        e.kind = EventKind::keyDown;
        e.keyCode = virtualKey(sym);
        e.character = count == 1 ? static_cast<unsigned char>(text[0]) : 0;
        e.shift = (xe.xkey.state & ShiftMask) != 0;
        if (e.keyCode != 0 || e.character != 0) deliver(w, e);
        return;
    }
    default:
        return;
    }
}

} // namespace

Window* create(void* parent, const Options& options, EventHandler handler, void* context) {
    if (parent == nullptr || options.width < 1 || options.height < 1) return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    auto* w = new Window;
    XSetIOErrorExitHandler(display, onIoErrorExit, w);
    registerDisplay(display);

    w->display = display;
    w->width = options.width;
    w->height = options.height;
    w->options = options;
    w->handler = handler;
    w->context = context;

    const auto parentId = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(parent));
    const int screen = DefaultScreen(display);
    XVisualInfo info{};
    bool ok = XMatchVisualInfo(display, screen, 24, TrueColor, &info) != 0 &&
              info.red_mask == 0xFF0000 && info.green_mask == 0xFF00 && info.blue_mask == 0xFF;
    if (ok) {
        w->visual = info.visual;
        XSetWindowAttributes attributes{};
        unsigned long mask = CWBackPixmap | CWBorderPixel | CWBitGravity | CWEventMask;
        attributes.background_pixmap = None; // never erased: every paint covers the client
        attributes.border_pixel = 0;
        attributes.bit_gravity = NorthWestGravity;
        attributes.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask |
                                ButtonReleaseMask | PointerMotionMask | KeyPressMask;
        if (info.visual != DefaultVisual(display, screen)) {
            w->colormap =
                XCreateColormap(display, RootWindow(display, screen), info.visual, AllocNone);
            attributes.colormap = w->colormap;
            mask |= CWColormap;
        } else {
            attributes.colormap = DefaultColormap(display, screen);
            mask |= CWColormap;
        }
        w->id = XCreateWindow(display, parentId, 0, 0, static_cast<unsigned>(w->width),
                              static_cast<unsigned>(w->height), 0, 24, InputOutput, info.visual,
                              mask, &attributes);
        // A parent id that is not (or no longer) a window shows up here as BadWindow.
        ok = syncErrors(display) == 0 && w->id != 0;
    }
    if (!ok) {
        if (w->id != 0) XDestroyWindow(display, w->id);
        if (w->colormap != 0) XFreeColormap(display, w->colormap);
        syncErrors(display);
        unregisterDisplay(display);
        XCloseDisplay(display);
        delete w;
        return nullptr;
    }

    XClassHint hint;
    hint.res_name = const_cast<char*>(options.className);
    hint.res_class = const_cast<char*>(options.className);
    XSetClassHint(display, w->id, &hint);
    XStoreName(display, w->id, options.title);
    w->gc = XCreateGC(display, w->id, 0, nullptr);
    applyShape(w);
    XMapWindow(display, w->id);
    XFlush(display);
    w->lastTimerMs = platform::tickMilliseconds();
    return w;
}

void destroy(Window* w) {
    if (w == nullptr) return;
    Display* display = w->display;
    if (w->alive && !w->broken) {
        if (w->grabbed) XUngrabPointer(display, CurrentTime);
        XDestroyWindow(display, w->id);
    }
    deliverDestroy(w);
    // On a broken connection the requests go nowhere, but the GC's client memory is freed.
    if (w->gc != nullptr) XFreeGC(display, w->gc);
    if (w->colormap != 0) XFreeColormap(display, w->colormap);
    if (!w->broken) syncErrors(display);
    unregisterDisplay(display);
    XCloseDisplay(display);
    delete w;
}

bool pump(Window* w) {
    if (w == nullptr) return false;
    if (w->destroyDelivered) return false;
    Display* display = w->display;
    while (w->alive && !w->broken && XPending(display) > 0) {
        XEvent xe;
        XNextEvent(display, &xe);
        translate(w, xe);
    }
    if (w->broken) w->alive = false;
    syncErrors(display); // errors of this connection are only recorded; clear them
    if (!w->alive) {
        deliverDestroy(w);
        return false;
    }
    const std::uint64_t now = platform::tickMilliseconds();
    if (w->options.timerMs > 0 &&
        now - w->lastTimerMs >= static_cast<std::uint64_t>(w->options.timerMs)) {
        w->lastTimerMs = now;
        Event e;
        e.kind = EventKind::timer;
        deliver(w, e);
    }
    if (w->destroyDelivered) return false; // the handler may have closed the window
    if (w->dirty || (w->exposed.width() > 0 && w->exposed.height() > 0)) {
        Event e;
        e.kind = EventKind::paint;
        e.area = w->dirty ? gfx::RectI{0, 0, w->width, w->height} : w->exposed;
        w->dirty = false;
        w->exposed = {};
        deliver(w, e);
    }
    if (!w->destroyDelivered) XFlush(display);
    return !w->destroyDelivered;
}

void invalidate(Window* w) {
    if (w != nullptr && w->alive) w->dirty = true;
}

bool alive(const Window* w) {
    return w != nullptr && w->alive;
}

void* nativeHandle(const Window* w) {
    if (!alive(w)) return nullptr;
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(w->id));
}

int width(const Window* w) {
    return w != nullptr ? w->width : 0;
}

int height(const Window* w) {
    return w != nullptr ? w->height : 0;
}

void resize(Window* w, int newWidth, int newHeight) {
    if (!alive(w) || newWidth < 1 || newHeight < 1) return;
    XResizeWindow(w->display, w->id, static_cast<unsigned>(newWidth),
                  static_cast<unsigned>(newHeight));
    w->width = newWidth;
    w->height = newHeight;
    applyShape(w);
    XFlush(w->display);
}

void present(Window* w, const gfx::Layer& layer, gfx::RectI area) {
    if (!alive(w) || layer.empty()) return;
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    area.right = std::min({area.right, layer.width(), w->width});
    area.bottom = std::min({area.bottom, layer.height(), w->height});
    if (area.width() <= 0 || area.height() <= 0) return;
    // The layer's rows are already the 32-bit 0x00RRGGBB pixels a 24-bit TrueColor visual
    // takes (the alpha byte is padding to the server), so they go out as they are.
    XImage* image = XCreateImage(w->display, w->visual, 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(const_cast<std::uint8_t*>(layer.data())),
                                 static_cast<unsigned>(layer.width()),
                                 static_cast<unsigned>(layer.height()), 32, layer.stride());
    if (image == nullptr) return;
    const std::uint32_t probe = 1;
    image->byte_order = *reinterpret_cast<const std::uint8_t*>(&probe) == 1 ? LSBFirst : MSBFirst;
    XPutImage(w->display, w->id, w->gc, image, area.left, area.top, area.left, area.top,
              static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()));
    image->data = nullptr; // the pixels belong to the layer
    XDestroyImage(image);
}

void captureMouse(Window* w) {
    if (!alive(w)) return;
    XGrabPointer(w->display, w->id, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    XFlush(w->display); // in force now, not at the next pump
    w->grabbed = true;
}

void releaseMouse(Window* w) {
    if (!alive(w) || !w->grabbed) return;
    XUngrabPointer(w->display, CurrentTime);
    XFlush(w->display);
    w->grabbed = false;
}

void focus(Window* w) {
    if (!alive(w)) return;
    // Refused (BadMatch) while the window is not viewable; the error handler takes that.
    XSetInputFocus(w->display, w->id, RevertToParent, CurrentTime);
    XFlush(w->display);
}

} // namespace tavren::window
