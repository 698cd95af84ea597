// The work area and DPI are read over a connection of their own, opened and closed around the
// few requests, so that they need no open editor window.
#include "platform/posix/x11_window_state.h"
#include "platform/tool_window.h"

#include <X11/Xatom.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace tavren::window {

using namespace x11_detail;

namespace {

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
        if (!broken) XCloseDisplay(display);
    }
};

// Up to count 32-bit values of a CARDINAL property of the root window.
std::vector<long> rootCardinals(Display* display, const char* name, long count) {
    std::vector<long> values;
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
        const auto* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + items);
    }
    if (data != nullptr) XFree(data);
    return values;
}

} // namespace

gfx::RectI monitorWorkArea(void*) {
    Connection connection;
    Display* display = connection.display;
    if (display == nullptr) return {0, 0, 1920, 1080};
    // _NET_WORKAREA holds one rectangle per desktop; the current desktop's is the one in use.
    const std::vector<long> current = rootCardinals(display, "_NET_CURRENT_DESKTOP", 1);
    const long desktop = current.empty() ? 0 : current.front();
    const std::vector<long> areas = rootCardinals(display, "_NET_WORKAREA", 4 * (desktop + 1));
    if (desktop >= 0 && areas.size() >= static_cast<std::size_t>(4 * (desktop + 1))) {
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
            if (line.substr(0, key.size()) == key) {
                const std::string value(line.substr(key.size()));
                dpis.push_back(static_cast<int>(std::lround(std::strtod(value.c_str(), nullptr))));
                break;
            }
            start = end + 1;
        }
    }
    const int screen = DefaultScreen(display);
    const int millimetres = DisplayWidthMM(display, screen);
    if (millimetres > 0)
        dpis.push_back(
            static_cast<int>(std::lround(DisplayWidth(display, screen) * 25.4 / millimetres)));
    return dpis;
}

} // namespace tavren::window
