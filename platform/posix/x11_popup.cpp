// The pop-up: the program menu as an override-redirect window on the editor's connection, with
// its own loop until a row is chosen or the menu is dismissed.
#include "platform/posix/x11_window_state.h"

#include <X11/keysym.h>

#include <poll.h>

#include <algorithm>

namespace tavren::window {

using namespace x11_detail;

namespace {

struct Popup {
    Display* display = nullptr;
    ::Window id = 0;
    GC gc = nullptr;
    gfx::Layer layer;
    int width = 0;
    int height = 0;
    int hover = -1;
    bool dirty = true;
    bool grabbed = false;
};

int popupItemAt(const PopupMenu& menu, const Popup& p, int x, int y) {
    if (x < 0 || x >= p.width || y < menu.padding) return -1;
    const int item = (y - menu.padding) / menu.itemHeight;
    return item < menu.itemCount ? item : -1;
}

bool insidePopup(const Popup& p, int x, int y) {
    return x >= 0 && x < p.width && y >= 0 && y < p.height;
}

void grabForPopup(Popup& p) {
    // Without owner events every pointer event is reported relative to the popup, so a press
    // anywhere else (also on the editor) shows up with coordinates outside it.
    const int pointer = XGrabPointer(p.display, p.id, False,
                                     ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                     GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    XGrabKeyboard(p.display, p.id, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    p.grabbed = pointer == GrabSuccess;
}

// One popup event; returns true when the menu closes, with the result in choice.
bool popupEvent(const PopupMenu& menu, Popup& p, XEvent& xe, int& choice) {
    switch (xe.type) {
    case Expose:
        p.dirty = true;
        return false;
    case MapNotify:
        grabForPopup(p);
        return false;
    case MotionNotify: {
        const int item = popupItemAt(menu, p, xe.xmotion.x, xe.xmotion.y);
        if (item != p.hover) {
            p.hover = item;
            p.dirty = true;
        }
        return false;
    }
    case ButtonPress:
        if (xe.xbutton.button != Button1 && xe.xbutton.button != Button3) return false;
        if (insidePopup(p, xe.xbutton.x, xe.xbutton.y)) return false;
        choice = -1;
        return true;
    case ButtonRelease: {
        if (xe.xbutton.button != Button1 && xe.xbutton.button != Button3) return false;
        const int item = popupItemAt(menu, p, xe.xbutton.x, xe.xbutton.y);
        if (item < 0) return false;
        choice = item;
        return true;
    }
    case KeyPress: {
        const KeySym sym = XLookupKeysym(&xe.xkey, 0);
        if (sym == XK_Escape) {
            choice = -1;
            return true;
        }
        if ((sym == XK_Return || sym == XK_KP_Enter) && p.hover >= 0) {
            choice = p.hover;
            return true;
        }
        if (sym == XK_Down || sym == XK_Up) {
            const int step = sym == XK_Down ? 1 : menu.itemCount - 1;
            p.hover = p.hover < 0 ? (sym == XK_Down ? 0 : menu.itemCount - 1)
                                  : (p.hover + step) % menu.itemCount;
            p.dirty = true;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace

int trackPopupMenu(Window* owner, const PopupMenu& menu) {
    if (!alive(owner) || owner->broken || owner->inPopup || menu.itemCount < 1 ||
        menu.itemHeight < 1 || menu.width < 1 || menu.padding < 0 || menu.draw == nullptr)
        return -1;
    Display* display = owner->display;
    Popup p;
    p.display = display;
    p.width = menu.width;
    p.height = menu.itemCount * menu.itemHeight + 2 * menu.padding;
    if (!p.layer.create(p.width, p.height)) return -1;

    const int screen = DefaultScreen(display);
    const ::Window rootWindow = RootWindow(display, screen);
    int x = 0;
    int y = 0;
    ::Window unused = 0;
    XTranslateCoordinates(display, owner->id, rootWindow, menu.x, menu.y, &x, &y, &unused);
    // Kept on the screen: moved left or up as far as it would reach past the edge.
    x = std::max(0, std::min(x, DisplayWidth(display, screen) - p.width));
    y = std::max(0, std::min(y, DisplayHeight(display, screen) - p.height));

    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.colormap = owner->colormap != 0 ? owner->colormap : DefaultColormap(display, screen);
    attributes.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | KeyPressMask;
    p.id = XCreateWindow(
        display, rootWindow, x, y, static_cast<unsigned>(p.width), static_cast<unsigned>(p.height),
        0, 24, InputOutput, owner->visual,
        CWOverrideRedirect | CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    if (syncErrors(display) != 0 || p.id == 0) {
        if (p.id != 0) XDestroyWindow(display, p.id);
        syncErrors(display);
        return -1;
    }
    XStoreName(display, p.id, "TavrenGrind programs");
    p.gc = XCreateGC(display, p.id, 0, nullptr);
    XMapRaised(display, p.id);
    XFlush(display);

    owner->inPopup = true;
    int choice = -1;
    bool done = false;
    while (!done) {
        while (!done && owner->alive && !owner->broken && XPending(display) > 0) {
            XEvent xe;
            XNextEvent(display, &xe);
            if (xe.xany.window == p.id) {
                done = popupEvent(menu, p, xe, choice);
            } else if (!isInput(xe.type)) {
                translate(owner, xe); // the editor keeps its exposures and its size
            }
        }
        if (done) break;
        if (!deliverTimerAndPaint(owner)) {
            choice = -1;
            break;
        }
        if (p.dirty) {
            p.dirty = false;
            menu.draw(menu.context, p.layer, p.hover);
            putLayer(display, p.id, p.gc, owner->visual, p.layer, {0, 0, p.width, p.height});
            XFlush(display);
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 10);
    }
    owner->inPopup = false;
    if (!owner->broken) {
        XUngrabPointer(display, CurrentTime);
        XUngrabKeyboard(display, CurrentTime);
        if (owner->grabbed)
            XGrabPointer(display, owner->id, False,
                         ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                         GrabModeAsync, None, None, CurrentTime);
        XFreeGC(display, p.gc);
        XDestroyWindow(display, p.id);
        syncErrors(display);
    } else {
        XFreeGC(display, p.gc);
    }
    return choice;
}

} // namespace tavren::window
