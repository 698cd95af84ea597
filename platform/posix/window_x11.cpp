// The editor window on Xlib: a child of the host's X11 window on a display connection of its
// own, so the plug-in never touches the host's connection or event queue.
#include "platform/posix/x11_window_state.h"

#include "platform/clock.h"
#include "platform/posix/x11_clipboard.h"

#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstdint>

namespace tavren::window {

namespace x11_detail {

// Builds a one-bit mask the size of the window and hands it to the Shape extension. It reads
// w->width and w->height, so a new size has to be stored before the call, as resize does. With a
// diameter of zero or less, or on a server without the extension, the window keeps its plain
// rectangle.
void applyShape(Window* w) {
    const int d = w->options.cornerDiameter;
    int eventBase = 0;
    int errorBase = 0;
    if (d <= 0 || !XShapeQueryExtension(w->display, &eventBase, &errorBase)) return;
    const auto uw = static_cast<unsigned>(w->width);
    const auto uh = static_cast<unsigned>(w->height);
    Pixmap mask = XCreatePixmap(w->display, w->id, uw, uh, 1);
    GC gc = XCreateGC(w->display, mask, 0, nullptr);
    // A new pixmap has undefined content, so it is cleared to 0 (cut away) before the visible
    // parts are drawn with 1.
    XSetForeground(w->display, gc, 0);
    XFillRectangle(w->display, mask, gc, 0, 0, uw, uh);
    XSetForeground(w->display, gc, 1);
    const int r = d / 2;
    const auto ud = static_cast<unsigned>(d);
    // Two overlapping bars leave only the corners open and a full disc fills each one. For 400x300
    // and d = 20, the bars are 380x300 from x = 10 and 400x280 from y = 10, and the right-hand
    // discs start at x = 379. Arc angles count in 1/64 degree, hence 360 * 64.
    if (w->width > d && w->height > d) {
        XFillRectangle(w->display, mask, gc, r, 0, uw - ud, uh);
        XFillRectangle(w->display, mask, gc, 0, r, uw, uh - ud);
        XFillArc(w->display, mask, gc, 0, 0, ud, ud, 0, 360 * 64);
        XFillArc(w->display, mask, gc, w->width - d - 1, 0, ud, ud, 0, 360 * 64);
        XFillArc(w->display, mask, gc, 0, w->height - d - 1, ud, ud, 0, 360 * 64);
        XFillArc(w->display, mask, gc, w->width - d - 1, w->height - d - 1, ud, ud, 0, 360 * 64);
    } else {
        // Too small for rounded corners. The full rectangle is still set, because it has to
        // replace the mask of an earlier, larger size.
        XFillRectangle(w->display, mask, gc, 0, 0, uw, uh);
    }
    XShapeCombineMask(w->display, w->id, ShapeBounding, 0, 0, mask, ShapeSet);
    XFreeGC(w->display, gc);
    XFreePixmap(w->display, mask);
}

// Last step of a window's life: w is deleted here and must not be used afterwards. Everything that
// needs the connection comes before XCloseDisplay, and the sync comes before the display is
// unregistered.
void releaseWindow(Window* w) {
    Display* display = w->display;
    releaseCopyImage(w);
    // On a broken connection the requests go nowhere, but the GC's client memory is freed.
    if (w->gc != nullptr) XFreeGC(display, w->gc);
    if (w->colormap != 0) XFreeColormap(display, w->colormap);
    if (!w->broken) syncErrors(display);
    unregisterDisplay(display);
    XCloseDisplay(display);
    delete w;
}

} // namespace x11_detail

using namespace x11_detail;

// Returns null on bad arguments, no display, an unsuitable visual or a refused window, and each of
// those paths gives back what it had acquired. A window that is returned has to be ended with
// destroy.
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

    // Window ids are valid across the whole X server, so the host's id can be used on this
    // separate connection.
    const auto parentId = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(parent));
    const int screen = DefaultScreen(display);
    XVisualInfo info{};
    // Depth 24 alone does not fix the channel order. The masks make sure a pixel reads as
    // 0xRRGGBB.
    bool ok = XMatchVisualInfo(display, screen, 24, TrueColor, &info) != 0 &&
              info.red_mask == 0xFF0000 && info.green_mask == 0xFF00 && info.blue_mask == 0xFF;
    if (ok) {
        w->visual = info.visual;
        XSetWindowAttributes attributes{};
        unsigned long mask = CWBackPixmap | CWBorderPixel | CWBitGravity | CWEventMask;
        attributes.background_pixmap = None; // never erased: every paint covers the client
        // Without an explicit border pixel the border is copied from the parent, which fails with
        // BadMatch when the parent has another depth.
        attributes.border_pixel = 0;
        // Keeps the old pixels at the top left on a resize instead of letting the server discard
        // them.
        attributes.bit_gravity = NorthWestGravity;
        attributes.event_mask = ExposureMask | StructureNotifyMask | VisibilityChangeMask |
                                ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                KeyPressMask;
        if (info.visual != DefaultVisual(display, screen)) {
            // Only a colormap created here is stored in w->colormap. Zero there means the screen's
            // default is in use, which is not ours to free.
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
        // Xlib hands out the id before the server has judged the request, so it is nonzero even
        // when creation failed. The sync below takes the error this destroy may then raise.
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
    // Shaped before it is mapped, so the window does not first appear with square corners.
    applyShape(w);
    XMapWindow(display, w->id);
    XFlush(display);
    w->lastTimerMs = platform::tickMilliseconds();
    return w;
}

void destroy(Window* w) {
    if (w == nullptr) return;
    Display* display = w->display;
    closePopup(w);
    // Has to precede XDestroyWindow: the window owns the selection, and the hand-over to a
    // clipboard manager is answered in its name.
    x11::releaseClipboard(w->clipboard, display, w->alive && !w->broken);
    if (w->alive && !w->broken) {
        if (w->grabbed) XUngrabPointer(display, CurrentTime);
        XDestroyWindow(display, w->id);
        XFlush(display);
    }
    deliverDestroy(w);
    // The pump on the stack still reads the record; it frees it on its way out.
    if (w->pumping > 0) {
        w->freeAfterPump = true;
        return;
    }
    releaseWindow(w);
}

// Sends nothing to the server. Repeated calls before the next paint collapse into the one flag.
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

// The stored size, not a query to the server. It stays readable after the window has died, as long
// as the record exists.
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
    // The new size is taken over at once, without waiting for the server to confirm it, because
    // applyShape draws its mask from these fields.
    w->width = newWidth;
    w->height = newHeight;
    applyShape(w);
    XFlush(w->display);
}

void present(Window* w, const gfx::Layer& layer, gfx::RectI area) {
    presentAreas(w, layer, std::span<const gfx::RectI>(&area, 1));
}

void presentAreas(Window* w, const gfx::Layer& layer, std::span<const gfx::RectI> areas) {
    if (!alive(w) || layer.empty()) return;
    copyToWindow(w, layer, areas);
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

// Climbs from the editor window to the last window below the root, with one round trip per level.
// For editor 5 inside 4 inside 3 under root 1, parent becomes 4 and topLevel 3. If a query fails,
// the result holds the highest window reached and complete is not set.
x11_detail::Ancestry x11_detail::ancestryOf(Window* w) {
    Ancestry found;
    found.topLevel = w->id;
    for (;;) {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(w->display, found.topLevel, &root, &parent, &children, &count) == 0)
            return found;
        if (children != nullptr) XFree(children);
        found.root = root;
        // True in the first round only, so parent stays the immediate parent while topLevel climbs
        // on.
        if (found.topLevel == w->id) found.parent = parent;
        if (parent == 0 || parent == root) {
            found.complete = true;
            return found;
        }
        found.topLevel = parent;
    }
}

void focusTopLevel(Window* w) {
    if (!alive(w)) return;
    const ::Window top = x11_detail::ancestryOf(w).topLevel;
    // Refused (BadMatch) while that window is not viewable; the error handler takes that.
    XSetInputFocus(w->display, top, RevertToParent, CurrentTime);
    XFlush(w->display);
}

// Hides the top-level window only if it is hardly larger than the editor, otherwise just the
// window directly around the editor.
void hideHostWindow(Window* w, int margin) {
    if (!alive(w)) return;
    Display* display = w->display;
    const x11_detail::Ancestry ancestry = x11_detail::ancestryOf(w);
    const ::Window top = ancestry.topLevel;
    const ::Window directParent = ancestry.parent;
    const ::Window root = ancestry.root;
    if (top != w->id) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, top, &attributes) != 0) {
            const int outerWidth = attributes.width + 2 * attributes.border_width;
            const int outerHeight = attributes.height + 2 * attributes.border_width;
            // Both sides must be below the editor's size plus margin. With an 800x600 editor and
            // margin 100, a top level of 820x640 is hidden, while one of 1600x900 stays and only
            // the direct parent goes.
            if (outerWidth < w->width + margin && outerHeight < w->height + margin) {
                XUnmapWindow(display, top);
                XFlush(display);
                return;
            }
        }
    }
    // The root must not be unmapped, so an editor directly below it, or one whose parent is
    // unknown, hides itself.
    XUnmapWindow(display, directParent != 0 && directParent != root ? directParent : w->id);
    XFlush(display);
}

} // namespace tavren::window
