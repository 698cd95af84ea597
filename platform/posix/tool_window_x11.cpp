// The work area and DPI are read over a connection of their own, opened and closed around the
// few requests, so that they need no open editor window.
#include "platform/posix/x11_window_state.h"
#include "platform/tool_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace tavren::window {

using namespace x11_detail;

namespace {

// A display connection for the length of one query. The error handler keeps this object's address
// and the destructor closes the display, so the object must be neither copied nor moved.
struct Connection {
    Display* display = XOpenDisplay(nullptr);
    bool broken = false;
    Connection() {
        if (display == nullptr) return;
        // A server that goes away while we ask ends our questions, not the host.
        XSetIOErrorExitHandler(
            display, [](Display*, void* self) { static_cast<Connection*>(self)->broken = true; },
            this);
        registerDisplay(display);
    }
    ~Connection() {
        if (display == nullptr) return;
        unregisterDisplay(display);
        // XCloseDisplay would talk to the server again, which a broken connection cannot do.
        if (!broken) XCloseDisplay(display);
    }
};

// Up to count 32-bit values of a CARDINAL property of the root window.
std::vector<long> rootCardinals(Display* display, const char* name, long count) {
    std::vector<long> values;
    // With True the atom is looked up but not created. A name the server does not know cannot be a
    // property of the root window, so the list stays empty.
    const Atom property = XInternAtom(display, name, True);
    if (property == None) return values;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, count, False,
                           XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && data != nullptr) {
        // Xlib delivers format-32 items as C longs, 8 bytes each on 64-bit Linux, so they must not
        // be read as 32-bit integers.
        const auto* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + items);
    }
    if (data != nullptr) XFree(data);
    return values;
}

} // namespace

// Falls back step by step: the current desktop's work area, then the whole default screen, then
// 1920 by 1080 when there is no display or it reports no size.
gfx::RectI monitorWorkArea(void*) {
    Connection connection;
    Display* display = connection.display;
    if (display == nullptr) return {0, 0, 1920, 1080};
    // _NET_WORKAREA holds one rectangle per desktop; the current desktop's is the one in use.
    const std::vector<long> current = rootCardinals(display, "_NET_CURRENT_DESKTOP", 1);
    const long desktop = current.empty() ? 0 : current.front();
    // Four values per desktop, counted from 0: for desktop 2, twelve are requested and its
    // rectangle starts at index 8.
    const std::vector<long> areas = rootCardinals(display, "_NET_WORKAREA", 4 * (desktop + 1));
    if (desktop >= 0 && areas.size() >= static_cast<std::size_t>(4 * (desktop + 1))) {
        // The property holds x, y, width and height, while the result holds edges: 0, 32, 1920,
        // 1048 becomes {0, 32, 1920, 1080}.
        const long* area = areas.data() + 4 * desktop;
        if (area[2] > 0 && area[3] > 0)
            return {static_cast<int>(area[0]), static_cast<int>(area[1]),
                    static_cast<int>(area[0] + area[2]), static_cast<int>(area[1] + area[3])};
    }
    const int screen = DefaultScreen(display);
    int width = DisplayWidth(display, screen);
    int height = DisplayHeight(display, screen);
    if (width <= 0) width = 1920;
    if (height <= 0) height = 1080;
    return {0, 0, width, height};
}

// Gives up to two values, the font setting before the one computed from the screen's physical
// size, and none without a display.
std::vector<int> displayDpiSources(void*) {
    std::vector<int> dpis;
    Connection connection;
    Display* display = connection.display;
    if (display == nullptr) return dpis;
    // The desktop's font DPI setting, as toolkits read it from the resource database.
    if (const char* resources = XResourceManagerString(display)) {
        std::string_view text = resources;
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view line = text.substr(start, end - start);
            constexpr std::string_view key = "Xft.dpi:";
            // substr stops at the end of the line, so a line shorter than the key simply does not
            // match.
            if (line.substr(0, key.size()) == key) {
                const std::string value(line.substr(key.size()));
                // strtod skips the blanks after the colon, so "Xft.dpi:\t120" gives 120; a value
                // without a number gives 0.
                dpis.push_back(static_cast<int>(std::lround(std::strtod(value.c_str(), nullptr))));
                break;
            }
            start = end + 1;
        }
    }
    const int screen = DefaultScreen(display);
    const int millimetres = DisplayWidthMM(display, screen);
    // A screen may report no physical width, which must not become a divisor. With 25.4 mm to the
    // inch, 1920 pixels on 508 mm give 96.
    if (millimetres > 0)
        dpis.push_back(
            static_cast<int>(std::lround(DisplayWidth(display, screen) * 25.4 / millimetres)));
    return dpis;
}

} // namespace tavren::window

// The tool window has its own connection too, read by pumpToolWindow from the owner's pump.
namespace tavren::window {

using namespace x11_detail;

// One open tool window, created by openToolWindow and freed by closeToolWindow alone. When open
// turns false or the connection breaks, the session itself stays allocated until then.
struct ToolSession {
    ToolWindow tool;
    Display* display = nullptr;
    // Set by the I/O error handler; from then on no request may go out on display.
    bool broken = false;
    ::Window id = 0;
    Visual* visual = nullptr;
    Colormap colormap = 0;
    GC gc = nullptr;
    Atom deleteWindow = None;
    bool open = true;
    // Starts true, so the first pump paints even if no Expose has arrived.
    bool dirty = true;
    // A move of its own, where no window manager moves it: the pointer's root position and the
    // window's position when the press began.
    bool moving = false;
    int pressRootX = 0, pressRootY = 0, startX = 0, startY = 0;
};

namespace {

Atom atom(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

// The top-level window (a child of the root) that holds window, or 0.
::Window topLevelOf(Display* display, ::Window window) {
    ::Window current = window;
    // A plug-in's window can sit several levels deep in the host's, so this climbs parent by
    // parent, at most 64 levels. The root has no parent, so starting there gives 0.
    for (int depth = 0; depth < 64 && current != 0; ++depth) {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, current, &root, &parent, &children, &count) == 0) return 0;
        // Xlib allocates the list of children even though just the parent is wanted here.
        if (children != nullptr) XFree(children);
        if (parent == root) return current;
        current = parent;
    }
    return 0;
}

// Whether a window manager runs that moves windows on request.
bool managerMoves(Display* display) {
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
    const Atom moveResize = XInternAtom(display, "_NET_WM_MOVERESIZE", True);
    // If either name is unknown to the server, no manager has announced it, and startDrag moves
    // the window itself.
    if (supported == None || moveResize == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display), supported, 0, 4096, False, XA_ATOM,
                           &type, &format, &items, &after, &data) == Success &&
        type == XA_ATOM && format == 32 && data != nullptr) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < items && !found; ++i)
            found = atoms[i] == moveResize;
    }
    if (data != nullptr) XFree(data);
    return found;
}

// Cuts the window to a rounded rectangle through a one-bit mask: all 0 first, then two crossing
// bars and four corner circles set to 1. At 100 by 60 with d = 10, the bars cover x 5 to 94 and y
// 5 to 54, and the right-hand circles start at x 89.
void applyRoundShape(Display* display, ::Window id, int width, int height, int d) {
    int eventBase = 0, errorBase = 0;
    // Both sides must exceed d, or the unsigned uw - ud and uh - ud below would be zero or wrap to
    // huge sizes. Without the Shape extension the window stays square.
    if (d <= 0 || width <= d || height <= d ||
        !XShapeQueryExtension(display, &eventBase, &errorBase))
        return;
    const auto uw = static_cast<unsigned>(width);
    const auto uh = static_cast<unsigned>(height);
    const auto ud = static_cast<unsigned>(d);
    const int r = d / 2;
    Pixmap mask = XCreatePixmap(display, id, uw, uh, 1);
    GC gc = XCreateGC(display, mask, 0, nullptr);
    XSetForeground(display, gc, 0);
    XFillRectangle(display, mask, gc, 0, 0, uw, uh);
    XSetForeground(display, gc, 1);
    XFillRectangle(display, mask, gc, r, 0, uw - ud, uh);
    XFillRectangle(display, mask, gc, 0, r, uw, uh - ud);
    // X counts angles in 64ths of a degree, so 360 * 64 is a full circle.
    XFillArc(display, mask, gc, 0, 0, ud, ud, 0, 360 * 64);
    XFillArc(display, mask, gc, width - d - 1, 0, ud, ud, 0, 360 * 64);
    XFillArc(display, mask, gc, 0, height - d - 1, ud, ud, 0, 360 * 64);
    XFillArc(display, mask, gc, width - d - 1, height - d - 1, ud, ud, 0, 360 * 64);
    XShapeCombineMask(display, id, ShapeBounding, 0, 0, mask, ShapeSet);
    XFreeGC(display, gc);
    XFreePixmap(display, mask);
}

// Has to run before the window is mapped, since that is when a window manager reads these
// properties.
void setProperties(ToolSession& s, ::Window transientFor) {
    Display* d = s.display;
    XStoreName(d, s.id, s.tool.title);
    const Atom utf8 = atom(d, "UTF8_STRING");
    // XStoreName sets the older WM_NAME; this property states its encoding, so a UTF-8 title is
    // read correctly.
    XChangeProperty(d, s.id, atom(d, "_NET_WM_NAME"), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(s.tool.title),
                    static_cast<int>(std::strlen(s.tool.title)));
    XClassHint hint{};
    hint.res_name = const_cast<char*>(s.tool.className);
    hint.res_class = const_cast<char*>(s.tool.className);
    XSetClassHint(d, s.id, &hint);
    if (transientFor != 0) XSetTransientForHint(d, s.id, transientFor);
    const Atom dialog = atom(d, "_NET_WM_WINDOW_TYPE_DIALOG");
    // Format-32 data is passed as an array of longs, and Atom is an unsigned long, so the address
    // of one atom fits.
    XChangeProperty(d, s.id, atom(d, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialog), 1);
    const Atom above = atom(d, "_NET_WM_STATE_ABOVE");
    // Writing the state directly works just before mapping; a mapped window would have to ask the
    // manager with a client message.
    XChangeProperty(d, s.id, atom(d, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&above), 1);
    // Motif hints: decorations flag set, no decorations.
    const long motif[5] = {2, 0, 0, 0, 0};
    const Atom motifAtom = atom(d, "_MOTIF_WM_HINTS");
    XChangeProperty(d, s.id, motifAtom, motifAtom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motif), 5);
    s.deleteWindow = atom(d, "WM_DELETE_WINDOW");
    // With this protocol set, the manager's close button sends a ClientMessage, which handle turns
    // into a destroy event, instead of cutting the connection.
    XSetWMProtocols(d, s.id, &s.deleteWindow, 1);
    // Placed where it was asked, not where the window manager would choose.
    XSizeHints size{};
    size.flags = PPosition | USPosition | PMinSize | PMaxSize;
    // Equal minimum and maximum sizes make the window fixed in size.
    size.min_width = size.max_width = s.tool.width;
    size.min_height = size.max_height = s.tool.height;
    XSetWMNormalHints(d, s.id, &size);
}

// Draws the whole tool into a memory layer first and then puts it on the window. If the layer
// cannot be created, dirty stays set and the next pump tries again.
void paintSession(ToolSession& s) {
    gfx::Layer layer;
    if (!layer.create(s.tool.width, s.tool.height)) return;
    s.tool.draw(s.tool.context, layer);
    putLayer(s.display, s.id, s.gc, s.visual, layer, {0, 0, s.tool.width, s.tool.height});
    s.dirty = false;
}

// Moves the window in one of two ways: it hands the drag to a window manager that supports this,
// or records the starting point for handle to follow.
void startDrag(ToolSession& s, int rootX, int rootY) {
    Display* d = s.display;
    if (managerMoves(d)) {
        // The button press gave this client the pointer grab; the manager cannot take the pointer
        // until it is released.
        XUngrabPointer(d, CurrentTime);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = s.id;
        e.xclient.message_type = atom(d, "_NET_WM_MOVERESIZE");
        e.xclient.format = 32;
        e.xclient.data.l[0] = rootX;
        e.xclient.data.l[1] = rootY;
        e.xclient.data.l[2] = 8; // _NET_WM_MOVERESIZE_MOVE
        e.xclient.data.l[3] = Button1;
        e.xclient.data.l[4] = 1; // a normal application
        // Sent to the root window with the substructure masks, which is how a window manager
        // receives requests about windows it manages.
        XSendEvent(d, DefaultRootWindow(d), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
        return;
    }
    ::Window child = 0;
    // The window's own origin in root coordinates, to which the pointer's travel is added while
    // moving.
    XTranslateCoordinates(d, s.id, DefaultRootWindow(d), 0, 0, &s.startX, &s.startY, &child);
    s.pressRootX = rootX;
    s.pressRootY = rootY;
    s.moving = true;
}

// Returns whether the reply closed the window.
bool apply(ToolSession& s, const ToolReply& reply, int rootX, int rootY) {
    if (reply.close) {
        // Just marks the end; pumpToolWindow destroys the window after the event has been handled.
        s.open = false;
        return true;
    }
    if (reply.redraw) s.dirty = true;
    if (reply.drag) startDrag(s, rootX, rootY);
    return false;
}

void handle(ToolSession& s, XEvent& xe) {
    switch (xe.type) {
    case Expose:
        s.dirty = true;
        break;
    case MapNotify:
        // Focusing a window that is not yet viewable is an X error, so this waits for MapNotify.
        XSetInputFocus(s.display, s.id, RevertToParent, CurrentTime);
        break;
    case MotionNotify: {
        if (s.moving) {
            // Uses root coordinates, because positions inside the window shift as it moves.
            // Started at x 100 and pressed at 400, a pointer at 430 puts it at 130.
            XMoveWindow(s.display, s.id, s.startX + xe.xmotion.x_root - s.pressRootX,
                        s.startY + xe.xmotion.y_root - s.pressRootY);
            break;
        }
        Event e;
        e.kind = EventKind::mouseMove;
        e.x = xe.xmotion.x;
        e.y = xe.xmotion.y;
        // The tool gets window coordinates, while the root position goes along for a drag its
        // reply may start.
        apply(s, s.tool.input(s.tool.context, e), xe.xmotion.x_root, xe.xmotion.y_root);
        break;
    }
    case ButtonPress: {
        // X also reports the mouse wheel as button presses, so the other buttons are dropped here.
        if (xe.xbutton.button != Button1) break;
        Event e;
        e.kind = EventKind::mouseDown;
        e.x = xe.xbutton.x;
        e.y = xe.xbutton.y;
        apply(s, s.tool.input(s.tool.context, e), xe.xbutton.x_root, xe.xbutton.y_root);
        break;
    }
    case ButtonRelease:
        if (xe.xbutton.button == Button1) s.moving = false;
        break;
    case KeyPress: {
        Event e;
        e.kind = EventKind::keyDown;
        // Index 0 picks the key's unshifted symbol; keys that virtualKey maps to 0 are not passed
        // on.
        e.keyCode = virtualKey(XLookupKeysym(&xe.xkey, 0));
        if (e.keyCode != 0) apply(s, s.tool.input(s.tool.context, e), 0, 0);
        break;
    }
    case ClientMessage:
        if (xe.xclient.format == 32 && static_cast<Atom>(xe.xclient.data.l[0]) == s.deleteWindow) {
            Event e;
            e.kind = EventKind::destroy;
            // The reply is ignored, since the window closes whatever the tool answers.
            s.tool.input(s.tool.context, e);
            s.open = false;
        }
        break;
    case DestroyNotify:
        if (xe.xdestroywindow.window == s.id) {
            // The window is already gone, so clearing the id keeps pumpToolWindow and
            // closeToolWindow from destroying it again.
            s.id = 0;
            s.open = false;
        }
        break;
    default:
        break;
    }
}

} // namespace

// Opens a window centred on the owner's top-level window, or on the work area when that cannot be
// found. The caller pumps the returned session and ends it with closeToolWindow; tool.context must
// stay valid that long. A null result means nothing was left open.
ToolSession* openToolWindow(void* owner, const ToolWindow& tool) {
    if (tool.width < 1 || tool.height < 1 || tool.draw == nullptr || tool.input == nullptr)
        return nullptr;
    auto* s = new ToolSession;
    s->tool = tool;
    s->display = XOpenDisplay(nullptr);
    if (s->display == nullptr) {
        delete s;
        return nullptr;
    }
    Display* d = s->display;
    // The handler keeps the session's address, so the session must outlive the display connection.
    XSetIOErrorExitHandler(
        d, [](Display*, void* self) { static_cast<ToolSession*>(self)->broken = true; }, s);
    registerDisplay(d);
    const int screen = DefaultScreen(d);
    XVisualInfo info{};
    // Accepts just 24-bit colour laid out as 0xRRGGBB; on other displays no window opens.
    if (XMatchVisualInfo(d, screen, 24, TrueColor, &info) == 0 || info.red_mask != 0xFF0000 ||
        info.green_mask != 0xFF00 || info.blue_mask != 0xFF) {
        // closeToolWindow copes with a half-built session, as it skips whatever is still null or
        // 0.
        closeToolWindow(s);
        return nullptr;
    }
    s->visual = info.visual;

    // The reference: the owner's top-level window, else the work area.
    const auto ownerId = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(owner));
    const ::Window top = ownerId != 0 ? topLevelOf(d, ownerId) : 0;
    gfx::RectI reference;
    XWindowAttributes attributes{};
    ::Window child = 0;
    int topX = 0, topY = 0;
    // Window attributes give a position relative to the parent, so the corner is translated to
    // root coordinates.
    if (top != 0 && XGetWindowAttributes(d, top, &attributes) != 0 &&
        XTranslateCoordinates(d, top, DefaultRootWindow(d), 0, 0, &topX, &topY, &child) != 0)
        reference = {topX, topY, topX + attributes.width, topY + attributes.height};
    else
        reference = monitorWorkArea(owner);
    // The result is dropped, unlike after XCreateWindow: a failed look at the owner just leads to
    // the work area.
    syncErrors(d);
    // An owner starting at x 200 and 1000 wide puts a 400-wide tool at 200 + 300 = 500.
    const int left = reference.left + (reference.width() - tool.width) / 2;
    const int topEdge = reference.top + (reference.height() - tool.height) / 2;

    XSetWindowAttributes set{};
    unsigned long mask = CWBackPixmap | CWBorderPixel | CWEventMask;
    // Without a background the server does not fill the window before it is painted, which avoids
    // a flash.
    set.background_pixmap = None;
    set.border_pixel = 0;
    set.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                     PointerMotionMask | KeyPressMask;
    // A visual other than the parent's needs its own colormap and border pixel, or XCreateWindow
    // fails with a match error.
    if (info.visual != DefaultVisual(d, screen)) {
        s->colormap = XCreateColormap(d, RootWindow(d, screen), info.visual, AllocNone);
        set.colormap = s->colormap;
        mask |= CWColormap;
    }
    s->id = XCreateWindow(d, RootWindow(d, screen), left, topEdge,
                          static_cast<unsigned>(tool.width), static_cast<unsigned>(tool.height), 0,
                          24, InputOutput, info.visual, mask, &set);
    // XCreateWindow returns an id before the server has answered, so a refusal shows just in the
    // error check.
    if (s->id == 0 || syncErrors(d) != 0) {
        closeToolWindow(s);
        return nullptr;
    }
    s->gc = XCreateGC(d, s->id, 0, nullptr);
    setProperties(*s, top);
    applyRoundShape(d, s->id, tool.width, tool.height, tool.cornerDiameter);
    XMapRaised(d, s->id);
    XFlush(d);
    // Covers the requests made since the window was created, up to mapping it.
    if (syncErrors(d) != 0) {
        closeToolWindow(s);
        return nullptr;
    }
    return s;
}

// Handles the events already waiting without blocking, then paints at most once, so a burst of
// Expose events costs one repaint. Returns false once the window is closed or the connection
// broke; the session must still be passed to closeToolWindow.
bool pumpToolWindow(ToolSession* s) {
    if (s == nullptr) return false;
    // Checking open before each event keeps later ones from reaching a tool that has already
    // closed.
    while (s->open && !s->broken && XPending(s->display) > 0) {
        XEvent xe;
        XNextEvent(s->display, &xe);
        handle(*s, xe);
    }
    if (s->broken) s->open = false;
    if (s->open && s->dirty) paintSession(*s);
    if (!s->open && s->id != 0 && !s->broken) {
        // Gone from the screen the moment the choice is made.
        XDestroyWindow(s->display, s->id);
        // Cleared so that closeToolWindow does not destroy the window a second time.
        s->id = 0;
    }
    // Requests sit in Xlib's buffer until flushed, and nothing after this would send them before
    // the next pump.
    if (!s->broken) XFlush(s->display);
    return s->open;
}

// Accepts null and a session that was only partly opened. On a broken connection it sends no
// requests and just unregisters the display and frees the session.
void closeToolWindow(ToolSession* s) {
    if (s == nullptr) return;
    if (s->display != nullptr) {
        if (!s->broken) {
            if (s->gc != nullptr) XFreeGC(s->display, s->gc);
            if (s->id != 0) XDestroyWindow(s->display, s->id);
            if (s->colormap != 0) XFreeColormap(s->display, s->colormap);
            // Makes the server work through the requests above while the display is still
            // registered.
            XSync(s->display, False);
        }
        unregisterDisplay(s->display);
        if (!s->broken) XCloseDisplay(s->display);
    }
    delete s;
}

// Gives 0 for a null session and also once the window has been destroyed.
unsigned long toolWindowId(const ToolSession* s) {
    return s != nullptr ? s->id : 0;
}

} // namespace tavren::window
