// The window service on its own, on a real X server: what a user's pointer and keys turn into
// in the platform-neutral event record, pointer capture, and the destroy event.
#include "platform/window.h"

#include "tests/editor/x_test_host.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace tavren::window {
namespace {

using namespace std::chrono_literals;

// Fakes pointer moves, clicks and keys on an X server and checks the events a child window hands
// back. SetUp creates the window with record as its callback; pump then delivers what the server
// has queued, and record appends it to the shared events list. Tests act through x, then call
// input(), which pumps, filters and empties that list, so each call returns only what happened
// since the last clearing. An extra input() whose result is ignored therefore discards the events
// of a preparatory step.
class WindowEventsTest : public test::XHostTest {
protected:
    void SetUp() override {
        XHostTest::SetUp();
        if (!hostReady()) return;
        // The parent is larger than the 300 x 200 child, which leaves room at its right and bottom
        // where the pointer is inside the parent but off the child.
        x->createParent(400, 300);
        Options options;
        options.className = "TavrenGrindV10Editor";
        options.title = "TavrenGrind v1.0.0";
        options.width = 300;
        options.height = 200;
        options.cornerDiameter = 12;
        window = create(x->parent(), options, &record, this);
        ASSERT_NE(window, nullptr);
        // Creating the window produces events of its own; they are pumped out and dropped so that
        // a test starts with an empty list.
        pumpFor(50ms);
        events.clear();
    }
    void TearDown() override {
        destroy(window);
        XHostTest::TearDown();
    }

    // The self pointer is the fixture given to create(), so a second window created with the same
    // callback adds to the same list.
    static bool record(void* self, const Event& e) {
        static_cast<WindowEventsTest*>(self)->events.push_back(e);
        return true;
    }
    void pumpFor(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            pump(window);
            std::this_thread::sleep_for(2ms);
        }
    }
    // The events of one kind, in order; the rest (paints, timer) left out.
    std::vector<Event> input() {
        // Events arrive only through pumping, so the list is filled for 60 ms before it is read.
        pumpFor(60ms);
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.kind != EventKind::paint && e.kind != EventKind::timer) out.push_back(e);

        // The paints and timer ticks left out above are discarded here too, not kept for a later
        // call.
        events.clear();
        return out;
    }

    Window* window = nullptr;
    std::vector<Event> events;
};

TEST_F(WindowEventsTest, PointerInputArrivesInClientPixels) {
    x->movePointer(120, 80);
    std::vector<Event> got = input();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().kind, EventKind::mouseMove);
    EXPECT_EQ(got.back().x, 120);
    EXPECT_EQ(got.back().y, 80);

    // Eight button changes give five events: the left button reports press and release, the right
    // one only its press, and buttons 4 and 5 one wheel step each, up as 120 and down as -120.
    x->button(1, true);
    x->button(1, false);
    x->button(3, true);
    x->button(3, false);
    x->button(4, true);
    x->button(4, false);
    x->button(5, true);
    x->button(5, false);
    got = input();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].kind, EventKind::mouseDown);
    EXPECT_EQ(got[0].x, 120);
    EXPECT_EQ(got[0].y, 80);
    EXPECT_FALSE(got[0].shift);
    EXPECT_EQ(got[1].kind, EventKind::mouseUp);
    EXPECT_EQ(got[2].kind, EventKind::rightDown);
    EXPECT_EQ(got[3].kind, EventKind::wheel);
    EXPECT_EQ(got[3].wheelDelta, 120);
    EXPECT_EQ(got[4].kind, EventKind::wheel);
    EXPECT_EQ(got[4].wheelDelta, -120);
}

TEST_F(WindowEventsTest, ASecondQuickClickIsADoubleClickAndAThirdIsNot) {
    x->movePointer(50, 50);
    input();
    for (int i = 0; i < 3; ++i) {
        x->button(1, true);
        x->button(1, false);
    }
    std::vector<Event> got = input();
    // Three clicks give down, up, double, up, down, up. The double click uses up the pair, so the
    // third press at index 4 starts afresh.
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].kind, EventKind::mouseDown);
    EXPECT_EQ(got[2].kind, EventKind::doubleClick);
    EXPECT_EQ(got[3].kind, EventKind::mouseUp);
    EXPECT_EQ(got[4].kind, EventKind::mouseDown);

    // Too far apart in time: two single clicks.
    std::this_thread::sleep_for(600ms);
    x->button(1, true);
    x->button(1, false);
    got = input();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, EventKind::mouseDown);
}

TEST_F(WindowEventsTest, KeysArriveAsVirtualKeysWithTheirCharacter) {
    x->movePointer(100, 100);
    focus(window);
    input();
    struct Case {
        unsigned long keysym;
        bool shift;
        int keyCode;
        std::uint32_t character;
    };
    const Case cases[] = {
        {XK_5, false, 0x35, '5'},       {XK_KP_Add, false, 0x6B, '+'},
        {XK_minus, false, 0xBD, '-'},   {XK_period, false, 0xBE, '.'},
        {XK_Return, false, 0x0D, '\r'}, {XK_Escape, false, 0x1B, 0x1B},
        {XK_BackSpace, false, 0x08, 8}, {XK_KP_Subtract, false, 0x6D, '-'},
        {XK_a, true, 0x41, 'A'},
    };
    for (const Case& c : cases) {
        x->key(c.keysym, c.shift);
        std::vector<Event> got = input();
        // Holding Shift sends a key-down of its own, code 0x10. Without leaving it out, the
        // shifted XK_a case would yield two keys instead of one.
        std::vector<Event> keys;
        for (const Event& e : got)
            if (e.kind == EventKind::keyDown && e.keyCode != 0x10) keys.push_back(e);
        ASSERT_EQ(keys.size(), 1u) << "keysym " << c.keysym;
        EXPECT_EQ(keys[0].keyCode, c.keyCode) << "keysym " << c.keysym;
        EXPECT_EQ(keys[0].character, c.character) << "keysym " << c.keysym;
        EXPECT_EQ(keys[0].shift, c.shift) << "keysym " << c.keysym;
    }
}

TEST_F(WindowEventsTest, CaptureKeepsThePointerOutsideTheWindow) {
    x->movePointer(100, 100);
    input();
    x->movePointer(380, 280); // inside the parent, outside the 300 x 200 child
    EXPECT_TRUE(input().empty()) << "without capture the child does not see it";
    x->movePointer(100, 100);
    captureMouse(window);
    input();
    x->movePointer(380, 280);
    std::vector<Event> got = input();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().kind, EventKind::mouseMove);
    // Positions stay relative to the child under capture, so x is 380 although the child is only
    // 300 wide.
    EXPECT_EQ(got.back().x, 380);
    EXPECT_EQ(got.back().y, 280);
    releaseMouse(window);
    x->movePointer(390, 290);
    EXPECT_TRUE(input().empty());
}

TEST_F(WindowEventsTest, TimerTicksFromThePumpAndPaintsCoalesce) {
    Options options;
    options.width = 100;
    options.height = 100;
    options.timerMs = 25;
    Window* timed = create(x->parent(), options, &record, this);
    ASSERT_NE(timed, nullptr);
    events.clear();
    // All three requests are made before the first pump, so they are pending together and can fold
    // into one paint.
    for (int i = 0; i < 3; ++i)
        invalidate(timed);
    const auto start = std::chrono::steady_clock::now();
    int ticks = 0;
    int paints = 0;
    while (std::chrono::steady_clock::now() - start < 300ms) {
        pump(timed);
        for (const Event& e : events) {
            ticks += e.kind == EventKind::timer;
            paints += e.kind == EventKind::paint;
        }
        // Emptying the list each round counts an event once, and leaves it empty for the check
        // after destroy().
        events.clear();
        std::this_thread::sleep_for(2ms);
    }
    // 300 ms at 25 ms a tick is 12, plus one for the edge; the low minimum of 5 allows for a slow
    // machine.
    EXPECT_LE(ticks, 13);
    EXPECT_GE(ticks, 5);
    EXPECT_LE(paints, 2) << "repaint requests and the first exposure fold into few paints";
    EXPECT_GE(paints, 1);
    destroy(timed);
    // Nothing pumps in between, so the destroy event has to arrive before destroy() returns.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::destroy);
}

TEST_F(WindowEventsTest, AResizeByTheHostIsFollowed) {
    x->resizeChild(200, 150);
    pumpFor(60ms);
    EXPECT_EQ(width(window), 200);
    EXPECT_EQ(height(window), 150);
    // The last pixel of the new size lies in the cut-off corner, but would be well inside a shape
    // still 300 x 200. The middle of the bottom edge must remain inside.
    EXPECT_FALSE(x->shapeContains(199, 149)) << "the rounded shape follows";
    EXPECT_TRUE(x->shapeContains(100, 149));
    bool repainted = false;
    for (const Event& e : events)
        if (e.kind == EventKind::paint && e.area.right == 200 && e.area.bottom == 150)
            repainted = true;
    EXPECT_TRUE(repainted);
}

TEST_F(WindowEventsTest, TheParentGoingAwayEndsWithOneDestroyEvent) {
    x->destroyParent();
    pumpFor(40ms);
    // The pointer itself is still valid after the X window has gone, and can be queried until
    // destroy() is called on it.
    EXPECT_FALSE(alive(window));
    EXPECT_EQ(nativeHandle(window), nullptr);
    EXPECT_FALSE(pump(window));
    int destroys = 0;
    for (const Event& e : events)
        destroys += e.kind == EventKind::destroy;
    EXPECT_EQ(destroys, 1);
    events.clear();
    destroy(window); // no second destroy event
    // TearDown calls destroy(window) as well, so the pointer is cleared to keep it from passing
    // the same window twice.
    window = nullptr;
    EXPECT_TRUE(events.empty());
}

} // namespace
} // namespace tavren::window
