// The X error registry: the process-wide Xlib error handlers and the editor's connections they
// answer for.
//
// Xlib's error handlers are one per process. Ours take the errors of the editor's own
// connections (a window that went away with the host's parent answers BadWindow, a server that
// went away breaks the connection; neither is a reason to end the host) and hand every other
// connection's errors to the handlers that were there before.
#include "platform/posix/x11_window_state.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace tavren::window::x11_detail {

namespace {

struct ErrorRegistry {
    std::mutex mutex;
    std::vector<std::pair<Display*, int>> displays; // connection, last error code
    XErrorHandler previous = nullptr;
    XIOErrorHandler previousIo = nullptr;
    bool installed = false;
};

// Never destroyed: the handlers stay installed while an editor is open, also while the process
// exits with one open (static destructors run before the host's last X calls), so the registry
// must outlive every call into them.
ErrorRegistry& registry() {
    static ErrorRegistry* const r = new ErrorRegistry;
    return *r;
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

} // namespace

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

// Forgets the last error of the connection. The server answers requests in order, and an
// error comes before any later answer: once the answer to the last request sent has been read,
// so have the errors of every request before it, and no round trip is needed to collect them.
// The editor's pump clears them a hundred times a second, mostly with nothing sent since.
void clearErrors(Display* display) {
    if (XNextRequest(display) - 1 != XLastKnownRequestProcessed(display)) {
        syncErrors(display);
        return;
    }
    std::lock_guard<std::mutex> lock(registry().mutex);
    for (auto& entry : registry().displays) {
        if (entry.first == display) entry.second = 0;
    }
}

// A broken connection (server gone) must not exit the host: the window just ends. Once this
// ran, Xlib refuses every further request on the connection.
void onIoErrorExit(Display*, void* window) {
    static_cast<Window*>(window)->broken = true;
}

} // namespace tavren::window::x11_detail
