// The pop-up menu: an override-redirect window on the editor's connection. It lives in the
// owner's pump rather than in a loop of its own, so the host's idle call returns at once and the
// host's windows go on working while the menu is open; its end reaches the owner as an event.
#include "platform/posix/x11_window_state.h"

#include <algorithm>

namespace tavren::window {

using namespace x11_detail;

namespace x11_detail {

struct Popup {
    PopupMenu menu;
    ::Window id = 0;
    GC gc = nullptr;
    gfx::Layer layer;
    bool dirty = true;
    bool closing = false;
    int choice = -1;
};

} // namespace x11_detail

namespace {

constexpr long kPointerMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

void grabForPopup(Window* w) {
    // Without owner events every pointer event is reported relative to the pop-up, so a press
    // anywhere else (also on the editor) shows up with coordinates outside it.
    XGrabPointer(w->display, w->popup->id, False, kPointerMask, GrabModeAsync, GrabModeAsync, None,
                 None, CurrentTime);
    XGrabKeyboard(w->display, w->popup->id, False, GrabModeAsync, GrabModeAsync, CurrentTime);
}

void take(Window* w, const Event& e) {
    Popup& p = *w->popup;
    const PopupReply reply = p.menu.input(p.menu.context, e);
    if (reply.redraw) p.dirty = true;
    if (reply.close) {
        p.closing = true;
        p.choice = reply.choice;
    }
}

} // namespace

namespace x11_detail {

bool popupEvent(Window* w, XEvent& xe) {
    Popup* p = w->popup;
    if (p == nullptr || p->closing || xe.xany.window != p->id) return false;
    Event e;
    switch (xe.type) {
    case Expose:
        p->dirty = true;
        break;
    case MapNotify:
        grabForPopup(w);
        break;
    case MotionNotify:
        e.kind = EventKind::mouseMove;
        e.x = xe.xmotion.x;
        e.y = xe.xmotion.y;
        take(w, e);
        break;
    case ButtonPress:
    case ButtonRelease:
        if (xe.xbutton.button != Button1 && xe.xbutton.button != Button3) break;
        e.kind = xe.type == ButtonRelease       ? EventKind::mouseUp
                 : xe.xbutton.button == Button1 ? EventKind::mouseDown
                                                : EventKind::rightDown;
        e.x = xe.xbutton.x;
        e.y = xe.xbutton.y;
        take(w, e);
        break;
    case KeyPress: {
        e.kind = EventKind::keyDown;
        e.keyCode = virtualKey(XLookupKeysym(&xe.xkey, 0));
        if (e.keyCode != 0) take(w, e);
        break;
    }
    default:
        break;
    }
    return true;
}

void runPopup(Window* w) {
    Popup* p = w->popup;
    if (p == nullptr) return;
    if (p->closing) {
        const int choice = p->choice;
        closePopup(w);
        Event e;
        e.kind = EventKind::popupClosed;
        e.choice = choice;
        deliver(w, e);
        return;
    }
    if (!p->dirty) return;
    p->dirty = false;
    p->menu.draw(p->menu.context, p->layer);
    putLayer(w->display, p->id, p->gc, w->visual, p->layer,
             {0, 0, p->layer.width(), p->layer.height()});
}

void closePopup(Window* w) {
    closeDialog(w);
    Popup* p = w->popup;
    if (p == nullptr) return;
    w->popup = nullptr;
    Display* display = w->display;
    // On a broken connection the requests go nowhere, but the GC's client memory is freed.
    XFreeGC(display, p->gc);
    if (!w->broken) {
        XUngrabPointer(display, CurrentTime);
        XUngrabKeyboard(display, CurrentTime);
        XDestroyWindow(display, p->id);
        if (w->grabbed && w->alive)
            XGrabPointer(display, w->id, False, kPointerMask, GrabModeAsync, GrabModeAsync, None,
                         None, CurrentTime);
        XFlush(display);
    }
    delete p;
}

} // namespace x11_detail

bool openPopupMenu(Window* owner, const PopupMenu& menu) {
    if (!alive(owner) || owner->broken || owner->popup != nullptr || owner->dialog != nullptr ||
        menu.width < 1 || menu.height < 1 || menu.draw == nullptr || menu.input == nullptr)
        return false;
    Display* display = owner->display;
    auto* p = new Popup;
    p->menu = menu;
    if (!p->layer.create(menu.width, menu.height)) {
        delete p;
        return false;
    }

    const int screen = DefaultScreen(display);
    const ::Window rootWindow = RootWindow(display, screen);
    int x = 0;
    int y = 0;
    ::Window unused = 0;
    XTranslateCoordinates(display, owner->id, rootWindow, menu.x, menu.y, &x, &y, &unused);
    // Kept on the screen: moved left or up as far as it would reach past the edge.
    x = std::max(0, std::min(x, DisplayWidth(display, screen) - menu.width));
    y = std::max(0, std::min(y, DisplayHeight(display, screen) - menu.height));

    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.colormap = owner->colormap != 0 ? owner->colormap : DefaultColormap(display, screen);
    attributes.event_mask = ExposureMask | StructureNotifyMask | kPointerMask | KeyPressMask;
    p->id = XCreateWindow(
        display, rootWindow, x, y, static_cast<unsigned>(menu.width),
        static_cast<unsigned>(menu.height), 0, 24, InputOutput, owner->visual,
        CWOverrideRedirect | CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    if (syncErrors(display) != 0 || p->id == 0) {
        if (p->id != 0) XDestroyWindow(display, p->id);
        syncErrors(display);
        delete p;
        return false;
    }
    XStoreName(display, p->id, "TavrenGrind programs");
    p->gc = XCreateGC(display, p->id, 0, nullptr);
    XMapRaised(display, p->id);
    XFlush(display);
    owner->popup = p;
    return true;
}

bool popupOpen(const Window* owner) {
    return owner != nullptr && (owner->popup != nullptr || owner->dialog != nullptr);
}

void dismissPopup(Window* owner) {
    if (owner != nullptr) closePopup(owner);
}

} // namespace tavren::window
