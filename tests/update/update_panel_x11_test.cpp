// The update panel on an X server (Xvfb), driven by real pointer and key input (XTEST) while
// the test pumps it as the editor's idle would: its window's kind and place, the choices keys
// and presses make, a drag by the band, what it shows, and the test host's own window going on
// receiving its input while the panel is open.
#include "tests/editor/x_test_host.h"
#include "update/update_panel_window.h"

// GoogleTest before Xlib, whose None macro would clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace TavrenUpdateShield;
using tavren::test::XTestHost;

// Larger than the panel at scale 1, which then sits at (200, 187) and leaves the host's window
// free around it.
constexpr int kHostWidth = 900;
constexpr int kHostHeight = 700;

UpdatePanelState sampleFields(UpdateState state) {
    UpdatePanelState fields;
    fields.productName = "TavrenGrind";
    fields.installedVersion = "1.0.0";
    fields.installedBuild = 20261125;
    fields.latestVersion = "1.1.0";
    fields.latestBuild = 20261201;
    fields.state = state;
    return fields;
}

class UpdatePanelOnX : public testing::Test {
public: // the cases' actions reach the helpers too
    void SetUp() override {
        const std::string problem = tavren::test::ensureXServer();
        if (!problem.empty()) GTEST_SKIP() << problem;
        host_ = std::make_unique<XTestHost>();
        ASSERT_TRUE(host_->connected());
        owner_ = host_->createParent(kHostWidth, kHostHeight);
        // A connection of the test's own, used to look at the panel's window from outside.
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
    }
    void TearDown() override {
        // GoogleTest runs this after a skipped or failed SetUp too, so the display may still be
        // null. The panel goes before the host, whose window is its owner.
        panel_.reset();
        if (display_ != nullptr) XCloseDisplay(display_);
        host_.reset();
    }

    void openPanel(UpdateState state) {
        // Assigning the new session destroys the previous one, so a loop can open one panel after
        // another.
        panel_ = std::make_unique<UpdatePanelSession>();
        ASSERT_TRUE(panel_->open(owner_, sampleFields(state)));
        // Asked for with the same owner and no requested scale. The helpers turn design points
        // into pixels with it, so it must equal the panel's own scale; the first test checks that
        // through the window's size.
        scale_ = panelScale(owner_, 0.0f);
        pumpUntil([&] { return viewable(); });
        pumpFor(5);
    }
    // Pumps as the editor's idle does, until done() or a bounded number of rounds.
    bool pumpUntil(const std::function<bool()>& done) {
        // The sleeps bound the wait to about 3 seconds plus the pumping. The condition is tested
        // after a pump and a settle, so input sent earlier has had a chance to act.
        for (int round = 0; round < 300; ++round) {
            panel_->pump();
            host_->settle();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Does not sleep or check anything; a change that needs time to arrive belongs in pumpUntil.
    void pumpFor(int rounds) {
        for (int i = 0; i < rounds; ++i) {
            panel_->pump();
            host_->settle();
        }
    }
    bool viewable() {
        XWindowAttributes a{};
        // The id is tested first, since asking the server about window 0 raises an X error, which
        // ends the program by default.
        return panel_->windowId() != 0 &&
               XGetWindowAttributes(display_, panel_->windowId(), &a) != 0 &&
               a.map_state == IsViewable;
    }
    // The panel's top-left corner on the screen, from the test host's origin (where the host's
    // window sits).
    std::pair<int, int> position() {
        int x = 0, y = 0;
        ::Window child = 0;
        // Translating the corner to the root window gives its place on the screen whatever the
        // window's parent is.
        XTranslateCoordinates(display_, panel_->windowId(), DefaultRootWindow(display_), 0, 0, &x,
                              &y, &child);
        return {x - host_->originX(), y - host_->originY()};
    }
    // A design point of the panel on the screen, from the origin.
    std::pair<int, int> screenPoint(int designX, int designY) {
        const auto [x, y] = position();
        // Half a scale step aims at the middle of the pixels that make up the design point. At
        // 1.15, x 238 becomes 273.7 + 0.575, pixel 274, which the panel turns back into 238;
        // without the half it would be pixel 273 and come back as 237.
        return {x + static_cast<int>(designX * scale_ + scale_ / 2),
                y + static_cast<int>(designY * scale_ + scale_ / 2)};
    }
    void clickAt(int designX, int designY) {
        const auto [x, y] = screenPoint(designX, designY);
        host_->movePointer(x, y);
        // The panel handles the move before the press arrives. The press and release are merely
        // sent, so the caller has to pump for them to take effect.
        pumpFor(2);
        host_->button(1, true);
        host_->button(1, false);
    }
    std::uint32_t pixelAt(float designX, float designY) {
        XImage* image = XGetImage(display_, panel_->windowId(), static_cast<int>(designX * scale_),
                                  static_cast<int>(designY * scale_), 1, 1, AllPlanes, ZPixmap);
        // Zero is none of the colours the tests expect, so a failed read fails the comparison.
        if (image == nullptr) return 0;
        // Keeps the low 24 bits, which is why the expected colours here have no leading FF.
        const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
        XDestroyImage(image);
        return pixel;
    }
    bool hasAtom(const char* property, const char* value) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = false;
        if (XGetWindowProperty(display_, panel_->windowId(), XInternAtom(display_, property, False),
                               0, 64, False, XA_ATOM, &type, &format, &items, &after,
                               &data) == Success &&
            data != nullptr) {
            // Xlib hands out 32-bit property items as an array of long, which is why the data can
            // be read as Atom values. With another type or no property the item count is 0 and
            // nothing is found.
            const Atom wanted = XInternAtom(display_, value, False);
            for (unsigned long i = 0; i < items; ++i)
                found = found || reinterpret_cast<Atom*>(data)[i] == wanted;
        }
        if (data != nullptr) XFree(data);
        return found;
    }

    std::unique_ptr<XTestHost> host_;
    // Carries the X id of the host's window in a pointer; it is cast back to a number for
    // comparison and never dereferenced here.
    void* owner_ = nullptr;
    Display* display_ = nullptr;
    std::unique_ptr<UpdatePanelSession> panel_;
    float scale_ = 1.0f;
};

TEST_F(UpdatePanelOnX, ATransientDialogAboveCentredOnTheHostRoundedAndUndecorated) {
    openPanel(UpdateState::UpdateAvailable);
    ASSERT_TRUE(viewable());
    ::Window transientFor = 0;
    ASSERT_NE(XGetTransientForHint(display_, panel_->windowId(), &transientFor), 0);
    EXPECT_EQ(transientFor, reinterpret_cast<std::uintptr_t>(owner_));
    EXPECT_TRUE(hasAtom("_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG"));
    EXPECT_TRUE(hasAtom("_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));
    XWindowAttributes a{};
    XGetWindowAttributes(display_, panel_->windowId(), &a);
    EXPECT_EQ(a.width, panelPixelWidth(scale_));
    EXPECT_EQ(a.height, panelPixelHeight(scale_));
    const auto [x, y] = position();
    // Centred with integer division: at scale 1.15 the width is 575 and x is 325 / 2 = 162.
    EXPECT_EQ(x, (kHostWidth - a.width) / 2);
    EXPECT_EQ(y, (kHostHeight - a.height) / 2);
    // The shape leaves the corner pixel out and keeps the middle.
    int count = 0, ordering = 0;
    // If this returns null the count stays 0, and the checks for the middle below fail.
    XRectangle* rectangles =
        XShapeGetRectangles(display_, panel_->windowId(), ShapeBounding, &count, &ordering);
    auto inside = [&](int px, int py) {
        for (int i = 0; i < count; ++i)
            if (px >= rectangles[i].x && px < rectangles[i].x + rectangles[i].width &&
                py >= rectangles[i].y && py < rectangles[i].y + rectangles[i].height)
                return true;
        return false;
    };
    EXPECT_FALSE(inside(0, 0));
    EXPECT_TRUE(inside(a.width / 2, a.height / 2));
    // The middle of the top row belongs to the window, so the shape cuts the corner and not the
    // whole edge.
    EXPECT_TRUE(inside(a.width / 2, 0));
    if (rectangles != nullptr) XFree(rectangles);
}

TEST_F(UpdatePanelOnX, KeysAndPressesChooseAndAGapOrTheBandCloseNothing) {
    struct Case {
        const char* what;
        // Takes the fixture as an argument, as the lambdas in the table capture nothing.
        std::function<void(UpdatePanelOnX&)> act;
        int result;
    };
    const std::vector<Case> cases = {
        {"Enter", [](UpdatePanelOnX& t) { t.host_->key(XK_Return); }, 6},
        {"Escape", [](UpdatePanelOnX& t) { t.host_->key(XK_Escape); }, 2},
        {"the close box", [](UpdatePanelOnX& t) { t.clickAt(476, 22); }, 2},
        {"the primary button", [](UpdatePanelOnX& t) { t.clickAt(100, 288); }, 6},
        {"the portal button", [](UpdatePanelOnX& t) { t.clickAt(300, 288); }, 7},
        {"the close button", [](UpdatePanelOnX& t) { t.clickAt(430, 288); }, 2},
        {"the window's close request",
         [](UpdatePanelOnX& t) {
             // Sent as a window manager sends it: a WM_PROTOCOLS message carrying
             // WM_DELETE_WINDOW. With an empty event mask it goes to the client that created the
             // window.
             XEvent e{};
             e.xclient.type = ClientMessage;
             e.xclient.window = t.panel_->windowId();
             e.xclient.message_type = XInternAtom(t.display_, "WM_PROTOCOLS", False);
             e.xclient.format = 32;
             e.xclient.data.l[0] =
                 static_cast<long>(XInternAtom(t.display_, "WM_DELETE_WINDOW", False));
             XSendEvent(t.display_, t.panel_->windowId(), False, NoEventMask, &e);
             // Xlib buffers requests, so without the flush the message could stay unsent while the
             // test waits.
             XFlush(t.display_);
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openPanel(UpdateState::UpToDate);
        // A press between two buttons and one below the band do nothing.
        clickAt(238, 288);
        clickAt(250, 200);
        pumpFor(5);
        ASSERT_TRUE(panel_->isOpen());
        c.act(*this);
        // The result is read after the panel has closed, so the session must keep it beyond its
        // window.
        EXPECT_TRUE(pumpUntil([&] { return !panel_->isOpen(); }));
        EXPECT_EQ(panel_->result(), c.result);
    }
}

TEST_F(UpdatePanelOnX, ADragOnTheBandMovesThePanelAndClosesNothing) {
    openPanel(UpdateState::UpToDate);
    const auto before = position();
    // Taken once before the drag. The panel moves along with the pointer, so working the point out
    // again at each step would count the shift twice.
    const auto [x, y] = screenPoint(150, 20);
    host_->movePointer(x, y);
    pumpFor(2);
    host_->button(1, true);
    pumpFor(2);
    // Four steps of (10, 8) add up to the (40, 32) expected below; pumping between them lets the
    // panel follow each one.
    for (int step = 1; step <= 4; ++step) {
        host_->movePointer(x + 10 * step, y + 8 * step);
        pumpFor(2);
    }
    host_->button(1, false);
    EXPECT_TRUE(pumpUntil([&] { return position().first == before.first + 40; }));
    EXPECT_EQ(position().second, before.second + 32);
    EXPECT_TRUE(panel_->isOpen());
    // The panel still takes keys after the drag, and the drag has left no choice behind.
    host_->key(XK_Escape);
    EXPECT_TRUE(pumpUntil([&] { return !panel_->isOpen(); }));
    EXPECT_EQ(panel_->result(), 2);
}

TEST_F(UpdatePanelOnX, TheHostsOwnWindowGetsItsInputWhileThePanelIsOpen) {
    openPanel(UpdateState::UpToDate);
    host_->watchParentButtons();
    host_->movePointer(10, 10); // the host's window, beside the panel
    host_->button(1, true);
    host_->button(1, false);
    pumpFor(5);
    const auto seen = host_->parentButtons();
    // One press and one release, neither doubled nor swallowed by the panel.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].press);
    EXPECT_FALSE(seen[0].sent);
    EXPECT_TRUE(panel_->isOpen());
}

TEST_F(UpdatePanelOnX, ShowsTheStatusAndTheHoveredButton) {
    struct Case {
        UpdateState state;
        std::uint32_t status;
    };
    for (const Case c :
         {Case{UpdateState::UpdateAvailable, 0xEAB308}, Case{UpdateState::CheckFailed, 0x2DB987}}) {
        SCOPED_TRACE(static_cast<int>(c.state));
        openPanel(c.state);
        EXPECT_EQ(pixelAt(23, 22), c.status);
        EXPECT_EQ(pixelAt(23, 303), 0x102C24u);
        const auto [x, y] = screenPoint(100, 288);
        host_->movePointer(x, y);
        // The repaint follows the pointer with a delay, so the test waits for the hover fill
        // instead of reading it once.
        EXPECT_TRUE(pumpUntil([&] { return pixelAt(23, 303) == 0x163E34u; }));
        // The highlight stays on the hovered button; the close box keeps its plain fill.
        EXPECT_EQ(pixelAt(466, 13), 0x161B24u);
        host_->key(XK_Escape);
        EXPECT_TRUE(pumpUntil([&] { return !panel_->isOpen(); }));
    }
}

} // namespace
