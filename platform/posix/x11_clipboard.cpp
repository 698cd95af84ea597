// The ICCCM selection protocol for one text: TARGETS, UTF8_STRING, STRING (Latin-1) and TEXT
// are answered; a manager's SAVE_TARGETS hand-over is made the way toolkits make it.
#include "platform/posix/x11_clipboard.h"

#include "platform/clock.h"
#include "platform/posix/x11_window_state.h"

#include <X11/Xatom.h>

#include <poll.h>

#include <array>

namespace tavren::window::x11 {

// Exists from a successful offer until another owner takes the selection or the window is
// released. A null pointer therefore means there is no text to give.
struct Clipboard {
    ::Window owner = 0;
    std::string text; // UTF-8
};

namespace {

constexpr std::uint64_t kHandOverMs = 1000;

struct Atoms {
    Atom clipboard, targets, utf8, text, manager, saveTargets, property;
};

// With False as the last argument missing atoms are created, so a None in a request does not match
// one of these. The order must follow the members of Atoms.
Atoms atoms(Display* display) {
    return {XInternAtom(display, "CLIPBOARD", False),
            XInternAtom(display, "TARGETS", False),
            XInternAtom(display, "UTF8_STRING", False),
            XInternAtom(display, "TEXT", False),
            XInternAtom(display, "CLIPBOARD_MANAGER", False),
            XInternAtom(display, "SAVE_TARGETS", False),
            XInternAtom(display, "TAVREN_CLIPBOARD", False)};
}

// STRING is Latin-1: every code point above 0xFF becomes '?'.
std::string latin1(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the sequence length, so a longer character yields one '?' and not
        // one per byte. A stray continuation byte counts as length 1 and also becomes '?'.
        std::size_t length = lead < 0x80    ? 1
                             : lead >= 0xF0 ? 4
                             : lead >= 0xE0 ? 3
                             : lead >= 0xC0 ? 2
                                            : 1;
        // A sequence cut off by the end of the text is taken byte by byte, which keeps the reads
        // below within the string.
        if (i + length > utf8.size()) length = 1;
        if (length == 2) {
            // For C3 A9 this gives (3 << 6) | 0x29 = 0xE9, which fits one byte. C4 80 gives 0x100
            // and becomes '?'.
            const unsigned code =
                ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            out.push_back(code <= 0xFF ? static_cast<char>(code) : '?');
        } else if (length == 1) {
            out.push_back(lead < 0x80 ? static_cast<char>(lead) : '?');
        } else {
            out.push_back('?');
        }
        i += length;
    }
    return out;
}

// Sends exactly one SelectionNotify per request. The data goes into the requestor's property
// first, and the notification then names that property.
void answer(const Clipboard& clipboard, Display* display, const XSelectionRequestEvent& request) {
    const Atoms a = atoms(display);
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // Clients from before ICCCM 2 name no property: the target is the property then.
    const Atom property = request.property != None ? request.property : request.target;
    // None means refusal. It stays that way for a foreign selection, another owner window, an
    // unknown target or a text over the limit, and only a branch that wrote data replaces it.
    reply.property = None;
    // Larger texts would need the incremental protocol; a report summary is far below this.
    const long limit = XMaxRequestSize(display) * 4 - 256;
    if (request.selection == a.clipboard && request.owner == clipboard.owner) {
        if (request.target == a.targets) {
            const std::array<Atom, 5> offered{a.targets, a.saveTargets, a.utf8, XA_STRING, a.text};
            // For format 32 Xlib expects an array of longs, even where a long has 64 bits. Atom is
            // an unsigned long, so the array can be passed as it is.
            XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered.data()),
                            static_cast<int>(offered.size()));
            reply.property = property;
        } else if ((request.target == a.utf8 || request.target == a.text) &&
                   static_cast<long>(clipboard.text.size()) < limit) {
            XChangeProperty(display, request.requestor, property, a.utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(clipboard.text.data()),
                            static_cast<int>(clipboard.text.size()));
            reply.property = property;
        } else if (request.target == XA_STRING &&
                   static_cast<long>(clipboard.text.size()) < limit) {
            // The limit was tested on the UTF-8 length, which is enough because latin1 never
            // returns more bytes than it is given.
            const std::string bytes = latin1(clipboard.text);
            XChangeProperty(display, request.requestor, property, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<int>(bytes.size()));
            reply.property = property;
        }
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display);
}

} // namespace

// On false the previous record is left as it was. A second copy from the same window reuses the
// record, since setting the same owner again raises no SelectionClear.
bool offerClipboard(Clipboard*& clipboard, Display* display, ::Window window, std::string text) {
    if (display == nullptr || window == 0) return false;
    const Atom selection = XInternAtom(display, "CLIPBOARD", False);
    XSetSelectionOwner(display, selection, window, CurrentTime);
    // XSetSelectionOwner reports no result, so only asking the server shows whether the window
    // became the owner.
    if (XGetSelectionOwner(display, selection) != window) return false;
    if (clipboard == nullptr) clipboard = new Clipboard;
    clipboard->owner = window;
    clipboard->text = std::move(text);
    XFlush(display);
    return true;
}

// Returns true when the event belonged to the selection protocol and is dealt with. It may delete
// the record and set the caller's pointer to null, so the pointer has to be tested again after
// each call.
bool clipboardEvent(Clipboard*& clipboard, Display* display, const XEvent& event) {
    if (event.type == SelectionRequest) {
        if (clipboard != nullptr) {
            answer(*clipboard, display, event.xselectionrequest);
        } else {
            // A request can still arrive after the text was given up. It is refused explicitly so
            // that the requestor does not wait for a reply.
            XSelectionEvent refusal{};
            refusal.type = SelectionNotify;
            refusal.requestor = event.xselectionrequest.requestor;
            refusal.selection = event.xselectionrequest.selection;
            refusal.target = event.xselectionrequest.target;
            refusal.time = event.xselectionrequest.time;
            refusal.property = None;
            XSendEvent(display, refusal.requestor, False, NoEventMask,
                       reinterpret_cast<XEvent*>(&refusal));
            XFlush(display);
        }
        return true;
    }
    if (event.type == SelectionClear) {
        // Someone else copied: the text is theirs to give now.
        if (clipboard != nullptr && event.xselectionclear.window == clipboard->owner) {
            delete clipboard;
            clipboard = nullptr;
        }
        return true;
    }
    return false;
}

// Hands the text to a clipboard manager if this window still owns the selection and a manager
// runs, then frees the record either way. The owner window must still exist. Other events read
// while waiting are dropped, so this belongs to teardown only.
void releaseClipboard(Clipboard*& clipboard, Display* display, bool connectionUsable) {
    if (clipboard == nullptr) return;
    const Atoms a = atoms(display);
    if (connectionUsable && XGetSelectionOwner(display, a.clipboard) == clipboard->owner &&
        XGetSelectionOwner(display, a.manager) != None) {
        XConvertSelection(display, a.manager, a.saveTargets, None, clipboard->owner, CurrentTime);
        XFlush(display);
        // The manager asks for the targets and the text, then answers the hand-over itself.
        const std::uint64_t deadline = platform::tickMilliseconds() + kHandOverMs;
        bool done = false;
        while (!done && clipboard != nullptr) {
            // The queue is emptied before sleeping because poll sees only the socket, not events
            // Xlib has already read. The record is tested each time, since a manager that takes
            // the selection over causes a SelectionClear that deletes it.
            while (!done && clipboard != nullptr && XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == SelectionNotify && event.xselection.selection == a.manager)
                    done = true;
                else
                    clipboardEvent(clipboard, display, event);
            }
            // The wait shrinks with each round: started at 5000, the deadline is 6000, and a
            // wake-up at 5400 leaves 600 ms. Leaving at now >= deadline also keeps the unsigned
            // difference from wrapping.
            const std::uint64_t now = platform::tickMilliseconds();
            if (done || clipboard == nullptr || now >= deadline) break;
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            ::poll(&connection, 1, static_cast<int>(deadline - now));
        }
    }
    delete clipboard;
    clipboard = nullptr;
}

} // namespace tavren::window::x11

namespace tavren::window {

// Copies the text, so the caller's buffer may go away after the call. False means there is no
// usable window or the selection was not obtained.
bool copyTextToClipboard(Window* w, std::string_view text) {
    return alive(w) && !w->broken &&
           x11::offerClipboard(w->clipboard, w->display, w->id, std::string(text));
}

} // namespace tavren::window
