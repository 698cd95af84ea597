// The event translation and pump: X events on the editor's own connection turned into Events,
// and the timer and the pending paint delivered after them.
#include "platform/posix/x11_window_state.h"

#include "platform/clock.h"
#include "platform/posix/x11_clipboard.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace tavren::window {

namespace {

constexpr std::uint64_t kDoubleClickMs = 500;
constexpr int kDoubleClickDistance = 2; // pixels either way
constexpr int kWheelNotch = 120;

// Hands a wheel press (and the release that follows) the editor did not use to the parent, as
// if the editor window had not selected button events.
void passOnToParent(Window* w, const XEvent& xe) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(w->display, w->id, &root, &parent, &children, &count) == 0) return;
    if (children != nullptr) XFree(children);
    if (parent == 0 || parent == root) return;
    XEvent forwarded = xe;
    forwarded.xbutton.window = parent;
    forwarded.xbutton.subwindow = w->id;
    ::Window unused = 0;
    XTranslateCoordinates(w->display, w->id, parent, xe.xbutton.x, xe.xbutton.y,
                          &forwarded.xbutton.x, &forwarded.xbutton.y, &unused);
    const long mask = xe.type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
    XSendEvent(w->display, parent, True, mask, &forwarded);
}

} // namespace

namespace x11_detail {

bool shown(Window* w) {
    if (w->obscured) return false;
    // A host that hides a window around this one tells this window nothing, so the server is
    // asked; a paint costs far more than the question.
    XWindowAttributes attributes{};
    return XGetWindowAttributes(w->display, w->id, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

bool deliver(Window* w, const Event& e) {
    return w->handler != nullptr && w->handler(w->context, e);
}

void deliverDestroy(Window* w) {
    if (w->destroyDelivered) return;
    w->destroyDelivered = true;
    w->alive = false;
    Event e;
    e.kind = EventKind::destroy;
    deliver(w, e);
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
            // The picture is scaled to the new size: all of it is shown again.
            w->exposed = {0, 0, w->width, w->height};
        }
        return;
    case DestroyNotify:
        if (xe.xdestroywindow.window == w->id) w->alive = false;
        return;
    case VisibilityNotify:
        // Fully covered: nothing is painted until the server exposes a part again.
        w->obscured = xe.xvisibility.state == VisibilityFullyObscured;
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
            w->wheelPassedOn = !deliver(w, e);
            if (w->wheelPassedOn) passOnToParent(w, xe);
            return;
        default:
            return;
        }
        deliver(w, e);
        return;
    }
    case ButtonRelease:
        if ((xe.xbutton.button == Button4 || xe.xbutton.button == Button5) && w->wheelPassedOn) {
            w->wheelPassedOn = false;
            passOnToParent(w, xe);
            return;
        }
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

// The part of a pump after the input: the end of a window that went away, the timer and the
// pending paint. False once the window is gone.
bool deliverTimerAndPaint(Window* w) {
    Display* display = w->display;
    if (w->broken) w->alive = false;
    clearErrors(display); // errors of this connection are only recorded; clear them
    if (!w->alive) {
        closePopup(w);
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
    // A window nobody can see keeps its paint pending until it is shown again (the server
    // then exposes it).
    if ((w->dirty || (w->exposed.width() > 0 && w->exposed.height() > 0)) && shown(w)) {
        Event e;
        e.kind = EventKind::paint;
        e.area = w->exposed;
        w->dirty = false;
        w->exposed = {};
        deliver(w, e);
    }
    if (!w->destroyDelivered) XFlush(display);
    return !w->destroyDelivered;
}

bool isInput(int type) {
    return type == MotionNotify || type == ButtonPress || type == ButtonRelease ||
           type == KeyPress || type == KeyRelease;
}

} // namespace x11_detail

using namespace x11_detail;

bool pump(Window* w) {
    if (w == nullptr) return false;
    if (w->destroyDelivered) return false;
    Display* display = w->display;
    ++w->pumping;
    while (w->alive && !w->broken && !w->destroyDelivered && XPending(display) > 0) {
        XEvent xe;
        XNextEvent(display, &xe);
        if (x11::clipboardEvent(w->clipboard, display, xe)) continue;
        if (popupEvent(w, xe) || dialogEvent(w, xe)) continue;
        // While a pop-up is open the editor keeps its exposures and its size, not its input.
        if ((w->popup != nullptr || w->dialog != nullptr) && isInput(xe.type)) continue;
        translate(w, xe);
    }
    if (!w->destroyDelivered && w->alive && !w->broken) runPopup(w);
    if (!w->destroyDelivered && w->alive && !w->broken) runDialog(w);
    const bool open = !w->destroyDelivered && deliverTimerAndPaint(w);
    --w->pumping;
    if (w->freeAfterPump && w->pumping == 0) {
        releaseWindow(w);
        return false;
    }
    return open;
}

} // namespace tavren::window
