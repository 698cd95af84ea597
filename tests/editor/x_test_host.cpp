#include "tests/editor/x_test_host.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

extern char** environ;

namespace tavren::test {

namespace {

Display* dpy(void* d) {
    return static_cast<Display*>(d);
}

pid_t serverPid = 0;

void stopServer() {
    if (serverPid > 0) {
        kill(serverPid, SIGTERM);
        waitpid(serverPid, nullptr, 0);
        serverPid = 0;
        // Its display number is free now, and another process's new server may take it at
        // once: a later ensureXServer() must not mistake that one for a server of ours.
        unsetenv("DISPLAY");
    }
}

bool serverAnswers() {
    if (std::getenv("DISPLAY") == nullptr) return false;
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return false;
    XCloseDisplay(d);
    return true;
}

int hostErrors = 0;

int countingHandler(Display*, XErrorEvent*) {
    ++hostErrors;
    return 0;
}

bool hostConnectionLost = false;

void onHostIoErrorExit(Display*, void*) {
    hostConnectionLost = true;
}

// A host that survives its server going away (the test goes on to start another one).
int onHostIoError(Display*) {
    return 0;
}

} // namespace

void stopServerNow() {
    stopServer();
}

namespace {

// The server the whole test run shares, named in the file its first test wrote.
bool useSharedServer() {
    const char* file = std::getenv("TAVREN_X_DISPLAY_FILE");
    if (file == nullptr) return false;
    std::ifstream in(file);
    std::string name;
    if (!(in >> name) || name.empty()) return false;
    setenv("DISPLAY", name.c_str(), 1);
    return serverAnswers();
}

// The shared server's screen holds a grid of places, one per test process at a time, so that
// tests running at once never cover each other's windows. A process keeps its place, locked
// through a file beside the display's, until it ends; run alone it has the whole screen.
constexpr int kPlaceWidth = 1600;
constexpr int kPlaceHeight = 1000;
constexpr int kPlaceColumns = 2;
constexpr int kPlaces = 4;
int place = -1;

int takePlace() {
    if (place >= 0) return place;
    const char* file = std::getenv("TAVREN_X_DISPLAY_FILE");
    if (file == nullptr) return place = 0;
    const auto open = [file](int k) {
        return ::open((std::string(file) + ".place" + std::to_string(k)).c_str(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    };
    for (int k = 0; k < kPlaces; ++k) {
        const int fd = open(k);
        if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) return place = k; // held until exit
        if (fd >= 0) ::close(fd);
    }
    // More processes than places: wait for this one to come free.
    const int k = static_cast<int>(getpid()) % kPlaces;
    const int fd = open(k);
    if (fd >= 0) flock(fd, LOCK_EX);
    return place = k;
}

} // namespace

std::string ensureXServer() {
    if (serverAnswers()) return {};
    if (serverPid == 0 && useSharedServer()) {
        takePlace();
        return {};
    }
    return startOwnXServer();
}

std::string startOwnXServer() {
    stopServer(); // one of ours that stopped answering
    int fds[2];
    if (pipe(fds) != 0) return "no pipe for Xvfb";
    const std::string fd = std::to_string(fds[1]);
    // Without -noreset the server resets whenever its last client leaves, and refuses new ones
    // for that moment.
    const char* argv[] = {"Xvfb",        "-displayfd", fd.c_str(), "-screen",  "0",
                          "1280x800x24", "-nolisten",  "tcp",      "-noreset", nullptr};
    // The server's chatter stays out of the test's output, and the server keeps no pipe of the
    // test runner's open: it would wait for the server instead of the test.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "Xvfb", &files, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&files);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return "Xvfb could not be started (not installed?)";
    }
    serverPid = pid;
    static const bool stopAtExit = std::atexit(stopServer) == 0;
    (void)stopAtExit;
    // Xvfb writes the display number it took once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) return "Xvfb did not report a display";
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return serverAnswers() ? std::string() : "Xvfb does not answer on :" + number;
}

int XTestHost::originX() const {
    return place > 0 && serverPid == 0 ? (place % kPlaceColumns) * kPlaceWidth : 0;
}

int XTestHost::originY() const {
    return place > 0 && serverPid == 0 ? (place / kPlaceColumns) * kPlaceHeight : 0;
}

XTestHost::XTestHost() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    XSetErrorHandler(countingHandler);
    hostConnectionLost = false;
    XSetIOErrorHandler(onHostIoError);
    XSetIOErrorExitHandler(dpy(display_), onHostIoErrorExit, nullptr);
}

bool XTestHost::stopServer() {
    if (serverPid <= 0) return false;
    tavren::test::stopServerNow();
    return true;
}

XTestHost::~XTestHost() {
    if (display_ == nullptr) return;
    if (hostConnectionLost) {
        XCloseDisplay(dpy(display_));
        XSetErrorHandler(nullptr);
        XSetIOErrorHandler(nullptr);
        return;
    }
    if (damage_ != 0) XDamageDestroy(dpy(display_), damage_);
    destroyParent();
    XSync(dpy(display_), False);
    XCloseDisplay(dpy(display_));
    XSetErrorHandler(nullptr);
    XSetIOErrorHandler(nullptr);
}

void* XTestHost::createParent(int width, int height) {
    Display* d = dpy(display_);
    parent_ =
        XCreateSimpleWindow(d, DefaultRootWindow(d), originX(), originY(),
                            static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0, 0);
    XMapWindow(d, parent_);
    XSync(d, False);
    return parent();
}

void* XTestHost::createFramedParent(int topWidth, int topHeight, int width, int height) {
    Display* d = dpy(display_);
    topLevel_ = XCreateSimpleWindow(d, DefaultRootWindow(d), originX(), originY(),
                                    static_cast<unsigned>(topWidth),
                                    static_cast<unsigned>(topHeight), 0, 0, 0);
    parent_ = XCreateSimpleWindow(d, topLevel_, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, 0, 0);
    XMapWindow(d, parent_);
    XMapWindow(d, topLevel_);
    XSync(d, False);
    return parent();
}

void XTestHost::destroyParent() {
    if (parent_ == 0) return;
    // A frame goes with its top-level window.
    XDestroyWindow(dpy(display_), topLevel_ != 0 ? topLevel_ : parent_);
    XSync(dpy(display_), False);
    parent_ = 0;
    topLevel_ = 0;
    damage_ = 0; // went with the window
}

bool XTestHost::topLevelMapped() {
    XWindowAttributes attributes{};
    if (topLevel_ == 0 || XGetWindowAttributes(dpy(display_), topLevel_, &attributes) == 0)
        return false;
    return attributes.map_state != IsUnmapped;
}

void* XTestHost::parent() const {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent_));
}

int XTestHost::childCount() {
    ::Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned count = 0;
    if (parent_ == 0 ||
        !XQueryTree(dpy(display_), parent_, &root, &parentOfParent, &children, &count))
        return 0;
    if (children != nullptr) XFree(children);
    return static_cast<int>(count);
}

ChildWindow XTestHost::child() {
    ChildWindow c;
    ::Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned count = 0;
    if (parent_ == 0 ||
        !XQueryTree(dpy(display_), parent_, &root, &parentOfParent, &children, &count))
        return c;
    if (count > 0) {
        c.id = children[0];
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy(display_), c.id, &a)) {
            c.width = a.width;
            c.height = a.height;
            c.mapped = a.map_state != IsUnmapped;
        }
    }
    if (children != nullptr) XFree(children);
    return c;
}

std::string XTestHost::childName() {
    const ChildWindow c = child();
    char* name = nullptr;
    std::string out;
    if (c.id != 0 && XFetchName(dpy(display_), c.id, &name) && name != nullptr) {
        out = name;
        XFree(name);
    }
    return out;
}

std::string XTestHost::childClass() {
    const ChildWindow c = child();
    XClassHint hint{};
    std::string out;
    if (c.id != 0 && XGetClassHint(dpy(display_), c.id, &hint)) {
        out = hint.res_class != nullptr ? hint.res_class : "";
        if (hint.res_name != nullptr) XFree(hint.res_name);
        if (hint.res_class != nullptr) XFree(hint.res_class);
    }
    return out;
}

bool XTestHost::shapeContains(int x, int y) {
    const ChildWindow c = child();
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(dpy(display_), c.id, ShapeBounding, &count, &ordering);
    bool inside = false;
    for (int i = 0; i < count; ++i)
        if (x >= rects[i].x && y >= rects[i].y && x < rects[i].x + rects[i].width &&
            y < rects[i].y + rects[i].height)
            inside = true;
    if (rects != nullptr) XFree(rects);
    return inside;
}

std::uint32_t XTestHost::childPixel(int x, int y) {
    const ChildWindow c = child();
    if (c.id == 0) return 0;
    settle();
    XImage* image = XGetImage(dpy(display_), c.id, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    const auto p = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

std::vector<std::uint32_t> XTestHost::childPixels(int x, int y, int width, int height) {
    std::vector<std::uint32_t> pixels;
    const ChildWindow c = child();
    if (c.id == 0 || width <= 0 || height <= 0) return pixels;
    settle();
    XImage* image = XGetImage(dpy(display_), c.id, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

bool XTestHost::watchChild() {
    int errorBase = 0;
    if (!XDamageQueryExtension(dpy(display_), &damageEvent_, &errorBase)) return false;
    const ChildWindow c = child();
    if (c.id == 0) return false;
    damage_ = XDamageCreate(dpy(display_), c.id, XDamageReportRawRectangles);
    // Mapping the window already counts as damage; only drawing from here on is counted.
    drawnArea();
    return true;
}

void XTestHost::resizeChild(int width, int height) {
    const ChildWindow c = child();
    if (c.id == 0) return;
    XResizeWindow(dpy(display_), c.id, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(dpy(display_), False);
}

void XTestHost::exposeChild(int x, int y, int width, int height) {
    const ChildWindow c = child();
    if (c.id == 0) return;
    XClearArea(dpy(display_), c.id, x, y, static_cast<unsigned>(width),
               static_cast<unsigned>(height), True);
    XSync(dpy(display_), False);
}

void XTestHost::settle() {
    // The plug-in's requests travel on its own connection, which it has flushed (or synced) by
    // the time its call returns. The server handles every client that has requests waiting in
    // one pass and sends the replies at the end of it: the first round trip ends a pass that
    // had the plug-in's requests to handle, the second one the pass after it, in which the
    // input that XTEST queued has been delivered too. What they caused (damage, input events)
    // is then in the host's queue.
    XSync(dpy(display_), False);
    XSync(dpy(display_), False);
}

// Takes what the server queued for the host: damage into the drawn area, the parent's buttons
// into their list.
void XTestHost::drainEvents() {
    Display* d = dpy(display_);
    settle();
    while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (damageEvent_ != 0 && e.type == damageEvent_ + XDamageNotify) {
            const auto* n = reinterpret_cast<XDamageNotifyEvent*>(&e);
            drawn_ += static_cast<long long>(n->area.width) * n->area.height;
        } else if ((e.type == ButtonPress || e.type == ButtonRelease) &&
                   e.xbutton.window == parent_) {
            buttons_.push_back({e.xbutton.button, e.type == ButtonPress, e.xbutton.x, e.xbutton.y,
                                e.xbutton.send_event != 0, e.xbutton.subwindow});
        }
    }
}

long long XTestHost::drawnArea() {
    drainEvents();
    return std::exchange(drawn_, 0);
}

void XTestHost::watchParentButtons() {
    XSelectInput(dpy(display_), parent_, ButtonPressMask | ButtonReleaseMask);
    XSync(dpy(display_), False);
}

std::vector<XTestHost::ButtonSeen> XTestHost::parentButtons() {
    drainEvents();
    return std::exchange(buttons_, {});
}

void XTestHost::movePointer(int x, int y) {
    XTestFakeMotionEvent(dpy(display_), DefaultScreen(dpy(display_)), originX() + x, originY() + y,
                         CurrentTime);
    XSync(dpy(display_), False);
}

void XTestHost::button(unsigned number, bool press) {
    XTestFakeButtonEvent(dpy(display_), number, press ? True : False, CurrentTime);
    XSync(dpy(display_), False);
}

namespace {

KeyCode spareKeycodeFor(Display* d, KeySym keysym) {
    int first = 0;
    int last = 0;
    XDisplayKeycodes(d, &first, &last);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(first), last - first + 1, &perCode);
    if (map == nullptr) return 0;
    KeyCode spare = 0;
    for (int code = last; code >= first && spare == 0; --code) {
        bool unused = true;
        for (int i = 0; i < perCode; ++i)
            if (map[(code - first) * perCode + i] != NoSymbol) unused = false;
        if (unused) spare = static_cast<KeyCode>(code);
    }
    XFree(map);
    if (spare == 0) return 0;
    XChangeKeyboardMapping(d, spare, 1, &keysym, 1);
    XSync(d, False);
    return spare;
}

} // namespace

void XTestHost::key(unsigned long keysym, bool shift) {
    Display* d = dpy(display_);
    const KeyCode shiftKey = XKeysymToKeycode(d, XK_Shift_L);
    KeyCode code = XKeysymToKeycode(d, keysym);
    if (code == 0) code = spareKeycodeFor(d, keysym);
    if (shift) XTestFakeKeyEvent(d, shiftKey, True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(d, shiftKey, False, CurrentTime);
    XSync(d, False);
}

void XTestHost::holdShift(bool down) {
    Display* d = dpy(display_);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Shift_L), down ? True : False, CurrentTime);
    XSync(d, False);
}

bool XTestHost::parentMapped() {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(dpy(display_), parent_, &attributes) == 0) return false;
    return attributes.map_state != IsUnmapped;
}

void XTestHost::showParent(bool shown) {
    if (shown)
        XMapWindow(dpy(display_), parent_);
    else
        XUnmapWindow(dpy(display_), parent_);
    XSync(dpy(display_), False);
}

long long XTestHost::firstDrawing(const std::function<void()>& idle) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    long long area = 0;
    while (area == 0 && std::chrono::steady_clock::now() < end) {
        idle();
        area = drawnArea();
    }
    return area;
}

XTestHost::Popup XTestHost::popup() {
    Display* d = dpy(display_);
    XSync(d, False);
    Popup found;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0) return found;
    for (unsigned i = 0; i < count && found.id == 0; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, children[i], &a) == 0) continue;
        const int x = a.x - originX();
        const int y = a.y - originY();
        if (a.override_redirect && a.map_state == IsViewable && x >= 0 && x < kPlaceWidth &&
            y >= 0 && y < kPlaceHeight)
            found = {children[i], x, y, a.width, a.height};
    }
    if (children != nullptr) XFree(children);
    return found;
}

bool XTestHost::ownEventRoundTrip() {
    Display* d = dpy(display_);
    static const Atom ping = XInternAtom(d, "TAVREN_TEST_HOST_PING", False);
    XEvent sent{};
    sent.xclient.type = ClientMessage;
    sent.xclient.window = parent_;
    sent.xclient.message_type = ping;
    sent.xclient.format = 32;
    // With no event mask a client message goes to the client that made the window: the host.
    XSendEvent(d, parent_, False, NoEventMask, &sent);
    XSync(d, False);
    for (int round = 0; round < 200; ++round) {
        XEvent got;
        while (XCheckTypedWindowEvent(d, parent_, ClientMessage, &got))
            if (got.xclient.message_type == ping) return true;
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        poll(&fd, 1, 10);
    }
    return false;
}

int XTestHost::errorsSeen() const {
    return hostErrors;
}

void XTestHost::provokeError() {
    XMapWindow(dpy(display_), 0x7FFFFF0);
    XSync(dpy(display_), False);
}

bool XTestHost::ownErrorHandlerInstalled() {
    XErrorHandler current = XSetErrorHandler(countingHandler);
    return current == countingHandler;
}

} // namespace tavren::test
