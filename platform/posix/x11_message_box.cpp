// The message box on X11: the plug-in's own dialog, drawn with gfx, as a top-level window on the
// editor's connection. Like the menu it lives in the owner's pump and reports its answer as an
// event, so the host's windows go on working while it waits.
#include "platform/message_box_layout.h"
#include "platform/posix/x11_window_state.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tavren::window {

using namespace x11_detail;
namespace layout = message_box_layout;

namespace x11_detail {

// Asks a question with two or three buttons in a separate window without blocking the caller.
// openMessageBox builds a Dialog, maps its window and attaches it to the owner; from then on pump
// passes that window's events to dialogEvent, which only records focus, press and answer. Once the
// queue is drained, runDialog either repaints a dirty box or, when an answer is recorded, closes
// the box and delivers it as messageBoxClosed. closeDialog detaches and frees the Dialog, so no
// pointer to it may be used after that call.
struct Dialog {
    MessageBoxOptions box;
    std::string title;
    std::vector<std::string> lines;
    int buttonCount = 2;
    int focused = 0;  // the button Enter answers with
    int pressed = -1; // the button a press went down on
    ::Window id = 0;
    GC gc = nullptr;
    gfx::Layer layer;
    Atom deleteWindow = 0;
    bool dirty = true;
    int answer = 0; // non-zero once answered
};

} // namespace x11_detail

namespace {

// These are the codes virtualKey returns; onKey compares against them, so the two must change
// together.
constexpr int kKeyTab = 0x09;
constexpr int kKeyReturn = 0x0D;
constexpr int kKeyEscape = 0x1B;
constexpr int kKeyLeft = 0x25;
constexpr int kKeyRight = 0x27;
constexpr const char* kFontFamily = "Segoe UI";

// The order is part of the protocol: a button's index plus one is its answer, and a box with two
// buttons shows the first two labels.
const char* const kButtonLabels[] = {"Yes", "No", "Cancel"};

// Empty lines are kept: "a\n\nb" gives "a", "" and "b". An empty text gives one empty line, so the
// result has at least one entry.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// The widest line, measured with the font the box draws with.
int textWidth(const std::vector<std::string>& lines) {
    // Measuring needs a draw context, so a one-pixel layer serves as its target; if even that
    // fails, the box takes the widest text it allows.
    gfx::Layer scratch;
    if (!scratch.create(1, 1)) return layout::kMaxTextWidth;
    gfx::DrawContext dc(scratch);
    const gfx::Font font = gfx::loadFont(kFontFamily, layout::kFontSize, false);
    float widest = 0;
    for (const std::string& line : lines)
        widest = std::max(widest, dc.measureText(line, font).width);
    // Rounds a fraction up so that the widest line is not cut: 120.3 becomes 121, while 120.0
    // stays 120.
    return std::min(layout::kMaxTextWidth, static_cast<int>(widest + 0.99f));
}

int escapeAnswer(const Dialog& d) {
    return d.buttonCount == 3 ? answerCancel : answerNo;
}

// Uses the same layout functions and layer size as draw, so clicks match what is shown. The right
// and bottom edges are exclusive, and a point in a gap between buttons gives -1.
int buttonAt(const Dialog& d, int x, int y) {
    const int top = layout::buttonTop(d.layer.height());
    if (y < top || y >= top + layout::kButtonHeight) return -1;
    for (int i = 0; i < d.buttonCount; ++i) {
        const int left = layout::buttonLeft(d.layer.width(), i, d.buttonCount);
        if (x >= left && x < left + layout::kButtonWidth) return i;
    }
    return -1;
}

void draw(Dialog& d) {
    gfx::DrawContext dc(d.layer);
    if (!dc.valid()) return;
    const MessageBoxLook& look = d.box.look;
    // The layer is reused for each repaint, so the old focus outline has to be wiped first.
    dc.clear(look.background);
    const gfx::Font font = gfx::loadFont(kFontFamily, layout::kFontSize, false);
    const gfx::Font iconFont = gfx::loadFont(kFontFamily, 20.0f, true);
    const auto m = static_cast<float>(layout::kMargin);
    const auto icon = static_cast<float>(layout::kIconSize);
    dc.fillEllipse({m, m, icon, icon}, gfx::Brush::solid(look.accent));
    gfx::TextFormat centred;
    centred.horizontal = gfx::Align::centre;
    centred.vertical = gfx::Align::centre;
    centred.noWrap = true;
    dc.drawText("i", iconFont, gfx::Brush::solid(look.background), {m, m, icon, icon}, centred);
    gfx::TextFormat line;
    line.noWrap = true;
    // textWidth caps the box's width, so a longer line ends in an ellipsis here.
    line.ellipsis = true;
    const auto textLeft = static_cast<float>(layout::kTextLeft);
    const float textRight = static_cast<float>(d.layer.width()) - m;
    for (std::size_t i = 0; i < d.lines.size(); ++i) {
        const float top = m + static_cast<float>(i * layout::kLineHeight);
        dc.drawText(d.lines[i], font, gfx::Brush::solid(look.text),
                    {textLeft, top, textRight - textLeft, static_cast<float>(layout::kLineHeight)},
                    line);
    }
    const auto buttonTop = static_cast<float>(layout::buttonTop(d.layer.height()));
    for (int i = 0; i < d.buttonCount; ++i) {
        const gfx::RectF r{
            static_cast<float>(layout::buttonLeft(d.layer.width(), i, d.buttonCount)), buttonTop,
            static_cast<float>(layout::kButtonWidth), static_cast<float>(layout::kButtonHeight)};
        dc.fillPath(gfx::roundRectPath(r, 4.0f), gfx::Brush::solid(look.button));
        // The outline runs half a pixel inside the button's edge: a button from 100 to 180 is
        // stroked along 100.5 to 179.5.
        if (i == d.focused)
            dc.strokePath(
                gfx::roundRectPath({r.x + 0.5f, r.y + 0.5f, r.width - 1.0f, r.height - 1.0f}, 4.0f),
                gfx::Pen::solid(look.accent, 1.5f));
        dc.drawText(kButtonLabels[i], font, gfx::Brush::solid(look.buttonText), r, centred);
    }
}

// The top-level window the host's frame belongs to: the dialog stays above it.
::Window hostTopLevel(Window* w) {
    // 0 means no usable host window was found; the box is then centred on the screen and gets no
    // transient hint.
    const Ancestry ancestry = ancestryOf(w);
    return ancestry.complete && ancestry.topLevel != w->id ? ancestry.topLevel : 0;
}

// Xlib takes format 32 data as an array of longs, also where a long has 64 bits; an Atom has that
// size, so its address can be passed directly.
void setAtoms(Display* display, ::Window id, const char* property, const char* value) {
    const Atom atom = XInternAtom(display, value, False);
    XChangeProperty(display, id, XInternAtom(display, property, False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&atom), 1);
}

// The first answer stands: more events for the box can still be handled in the same pump before
// runDialog closes it.
void answer(Dialog& d, int choice) {
    if (d.answer == 0) d.answer = choice;
}

void onKey(Dialog& d, int keyCode, bool shift) {
    switch (keyCode) {
    case kKeyReturn:
        answer(d, d.focused + 1);
        break;
    case kKeyEscape:
        answer(d, escapeAnswer(d));
        break;
    case kKeyTab:
    case kKeyLeft:
    case kKeyRight: {
        const bool back = keyCode == kKeyLeft || (keyCode == kKeyTab && shift);
        // Going back adds buttonCount - 1 instead of subtracting 1, which keeps the remainder from
        // turning negative: with three buttons, 0 goes to (0 + 2) % 3 = 2.
        d.focused = (d.focused + (back ? d.buttonCount - 1 : 1)) % d.buttonCount;
        d.dirty = true;
        break;
    }
    default:
        break;
    }
}

} // namespace

namespace x11_detail {

// True for every event of the box's window, handled or not, so that translate never takes it for
// one of the editor's. The Dialog is not freed here, as an answer is only recorded.
bool dialogEvent(Window* w, XEvent& xe) {
    Dialog* d = w->dialog;
    if (d == nullptr || xe.xany.window != d->id) return false;
    switch (xe.type) {
    case Expose:
        d->dirty = true;
        break;
    // XSetInputFocus fails on a window that is not viewable, so the focus is requested only after
    // the server reports the map.
    case MapNotify:
        // Without a window manager nobody else gives the new window the keys.
        XSetInputFocus(w->display, d->id, RevertToParent, CurrentTime);
        break;
    case KeyPress:
        // Index 0 asks for the symbol without modifiers: Shift+Tab would otherwise arrive as
        // another symbol, which virtualKey does not know, and Shift is passed separately.
        onKey(*d, virtualKey(XLookupKeysym(&xe.xkey, 0)), (xe.xkey.state & ShiftMask) != 0);
        break;
    case ButtonPress:
        if (xe.xbutton.button == Button1) d->pressed = buttonAt(*d, xe.xbutton.x, xe.xbutton.y);
        break;
    case ButtonRelease:
        // A click counts only if press and release hit the same button, so dragging off a button
        // cancels it.
        if (xe.xbutton.button == Button1 && d->pressed >= 0 &&
            buttonAt(*d, xe.xbutton.x, xe.xbutton.y) == d->pressed)
            answer(*d, d->pressed + 1);
        d->pressed = -1;
        break;
    case ClientMessage:
        if (static_cast<Atom>(xe.xclient.data.l[0]) == d->deleteWindow)
            answer(*d, escapeAnswer(*d));
        break;
    default:
        break;
    }
    return true;
}

void runDialog(Window* w) {
    Dialog* d = w->dialog;
    if (d == nullptr) return;
    if (d->answer != 0) {
        // The choice is copied before closeDialog frees d. The box is closed before the event goes
        // out because the handler may open the next one, which openMessageBox refuses while a
        // dialog is attached.
        const int choice = d->answer;
        closeDialog(w);
        Event e;
        e.kind = EventKind::messageBoxClosed;
        e.choice = choice;
        deliver(w, e);
        return;
    }
    // Several changes within one pump end in a single repaint.
    if (!d->dirty) return;
    d->dirty = false;
    draw(*d);
    putLayer(w->display, d->id, d->gc, w->visual, d->layer,
             {0, 0, d->layer.width(), d->layer.height()});
}

void closeDialog(Window* w) {
    Dialog* d = w->dialog;
    if (d == nullptr) return;
    w->dialog = nullptr;
    XFreeGC(w->display, d->gc);
    if (!w->broken) {
        XDestroyWindow(w->display, d->id);
        XFlush(w->display);
    }
    delete d;
}

} // namespace x11_detail

// Returns as soon as the box is requested; the answer comes later from pump as messageBoxClosed.
// False when the owner cannot take a box, already has a pop-up or dialog, or when the layer or
// window cannot be made.
bool openMessageBox(Window* owner, const MessageBoxOptions& box) {
    if (!alive(owner) || owner->broken || owner->popup != nullptr || owner->dialog != nullptr)
        return false;
    Display* display = owner->display;
    auto* d = new Dialog;
    d->box = box;
    // Title and text are copied into strings because the box outlives this call; null counts as
    // empty.
    d->title = box.title != nullptr ? box.title : "";
    d->lines = splitLines(box.text != nullptr ? box.text : "");
    d->buttonCount = box.buttons == MessageButtons::yesNoCancel ? 3 : 2;
    const int textHeight = static_cast<int>(d->lines.size()) * layout::kLineHeight;
    const int buttonsWidth =
        d->buttonCount * layout::kButtonWidth + (d->buttonCount - 1) * layout::kButtonGap;
    const int width =
        std::max({layout::kMinWidth, layout::kTextLeft + textWidth(d->lines) + layout::kMargin,
                  buttonsWidth + 2 * layout::kMargin});
    const int height = layout::boxHeight(textHeight);
    if (!d->layer.create(width, height)) {
        delete d;
        return false;
    }

    const int screen = DefaultScreen(display);
    const ::Window rootWindow = RootWindow(display, screen);
    const ::Window host = hostTopLevel(owner);
    // Centred over the host's window, kept on the screen.
    int x = (DisplayWidth(display, screen) - width) / 2;
    int y = (DisplayHeight(display, screen) - height) / 2;
    XWindowAttributes hostAttributes{};
    if (host != 0 && XGetWindowAttributes(display, host, &hostAttributes) != 0) {
        x = hostAttributes.x + (hostAttributes.width - width) / 2;
        y = hostAttributes.y + (hostAttributes.height - height) / 2;
    }
    // A host near the edge would push the box off the screen: at x = 1700, a box 400 wide on a
    // 1920 screen moves to 1520. A box larger than the screen starts at 0.
    x = std::max(0, std::min(x, DisplayWidth(display, screen) - width));
    y = std::max(0, std::min(y, DisplayHeight(display, screen) - height));

    XSetWindowAttributes attributes{};
    // Without a background the server does not fill the window before the first paint. Border
    // pixel and colormap are set because a visual or depth unlike the root's makes XCreateWindow
    // fail without them.
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.colormap = owner->colormap != 0 ? owner->colormap : DefaultColormap(display, screen);
    attributes.event_mask =
        ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask;
    d->id = XCreateWindow(display, rootWindow, x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, 24, InputOutput, owner->visual,
                          CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    // XCreateWindow returns an id before the server has judged the request, so failure shows only
    // after a round trip. Destroying a window that was never made raises an error itself, which
    // the second syncErrors clears.
    if (syncErrors(display) != 0 || d->id == 0) {
        if (d->id != 0) XDestroyWindow(display, d->id);
        syncErrors(display);
        delete d;
        return false;
    }
    XStoreName(display, d->id, d->title.c_str());
    // XStoreName sets only the older title property, which does not carry UTF-8; this one does.
    XChangeProperty(display, d->id, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(d->title.data()),
                    static_cast<int>(d->title.size()));
    if (host != 0) XSetTransientForHint(display, d->id, host);
    setAtoms(display, d->id, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG");
    // Window managers read this property when the window is mapped, so it has to be set before
    // XMapRaised.
    setAtoms(display, d->id, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE");
    d->deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // Makes the window manager's close button arrive as a ClientMessage; otherwise it may cut the
    // whole connection, and the editor window with it.
    XSetWMProtocols(display, d->id, &d->deleteWindow, 1);
    XSizeHints* hints = XAllocSizeHints();
    if (hints != nullptr) {
        // Sized to its text: the window manager keeps it so.
        hints->flags = PPosition | PMinSize | PMaxSize;
        hints->x = x;
        hints->y = y;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
        XSetWMNormalHints(display, d->id, hints);
        XFree(hints);
    }
    XClassHint classHint;
    classHint.res_name = const_cast<char*>(owner->options.className);
    classHint.res_class = const_cast<char*>(owner->options.className);
    XSetClassHint(display, d->id, &classHint);
    d->gc = XCreateGC(display, d->id, 0, nullptr);
    XMapRaised(display, d->id);
    XFlush(display);
    // Attached last, when all parts exist. Events that arrived earlier wait in the queue, and from
    // now on pump drops the editor's own input until the box closes.
    owner->dialog = d;
    return true;
}

} // namespace tavren::window
