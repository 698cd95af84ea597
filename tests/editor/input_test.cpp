// The editor's input through the built plug-in, with a real pointer and keyboard (XTEST) on a
// real X server: what every click, drag, wheel notch and key asks of the host, what reaches the
// crash vault, and what the picture shows.
#include "editor/editor_layout.h"
#include "platform/library.h"
#include "tests/editor/hosted_editor.h"
#include "tests/support/temp_folder.h"
#include "tools/host/hosted_plugin.h"
#include "vst/aeffect.h"

#include "dsp/params.h"

#include <gtest/gtest.h>

#include <cmath>

// After the test framework, whose names the X headers' macros would otherwise replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tavren {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

fs::path vaultFile() {
    const char* home = std::getenv("XDG_CONFIG_HOME");
    return fs::path(home != nullptr ? home : "") / "TavrenAudio" / "CrashVault" /
           "TavrenGrind_session.chnk";
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

// Where the popup menu opened, found on a connection of the finder's own.
struct PopupSeen {
    int x = 0, y = 0, width = 0, height = 0;
    bool found = false;
};

// Waits for the override-redirect window of the program menu in the place from the origin on,
// notes where it is (from the origin) and clicks the row (18 pixels each below 3 of padding), or
// presses Escape when row < 0.
PopupSeen chooseInPopup(int row, int originX, int originY) {
    PopupSeen seen;
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return seen;
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (!seen.found && std::chrono::steady_clock::now() < end) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
        for (unsigned i = 0; i < count && !seen.found; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(d, children[i], &a) == 0) continue;
            if (!a.override_redirect || a.map_state != IsViewable) continue;
            if (a.x < originX || a.y < originY) continue; // another test's place
            seen = {a.x - originX, a.y - originY, a.width, a.height, true};
        }
        if (children != nullptr) XFree(children);
        if (!seen.found) std::this_thread::sleep_for(10ms);
    }
    // The menu grabs the pointer, then the keyboard, just after it is mapped; input sent before
    // that goes to the window beneath it. A grab asked for at a time after the server's own
    // answers AlreadyGrabbed while another client holds the keyboard and otherwise fails
    // without taking it, so looking never takes the grab from the menu.
    const auto menuHoldsTheKeyboard = [d] {
        const ::Window probe = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, InputOnly,
                                             CopyFromParent, 0, nullptr);
        XSelectInput(d, probe, PropertyChangeMask);
        const Atom stamp = XInternAtom(d, "TAVREN_TEST_TIME", False);
        XChangeProperty(d, probe, stamp, XA_STRING, 8, PropModeReplace, nullptr, 0);
        XEvent e{};
        XWindowEvent(d, probe, PropertyChangeMask, &e);
        XDestroyWindow(d, probe);
        const Time aMinuteAhead = e.xproperty.time + 60000;
        return XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync,
                             aMinuteAhead) == AlreadyGrabbed;
    };
    while (seen.found && !menuHoldsTheKeyboard() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    if (seen.found) {
        if (row >= 0) {
            XTestFakeMotionEvent(d, DefaultScreen(d), originX + seen.x + 40,
                                 originY + seen.y + 3 + row * 18 + 9, CurrentTime);
            XTestFakeButtonEvent(d, 1, True, CurrentTime);
            XTestFakeButtonEvent(d, 1, False, CurrentTime);
        } else {
            const KeyCode esc = XKeysymToKeycode(d, XK_Escape);
            XTestFakeKeyEvent(d, esc, True, CurrentTime);
            XTestFakeKeyEvent(d, esc, False, CurrentTime);
        }
        XSync(d, False);
    }
    XCloseDisplay(d);
    return seen;
}

class EditorInputTest : public test::HostedEditorTest {
protected:
    void SetUp() override {
        fs::remove(vaultFile());
        HostedEditorTest::SetUp();
        if (!hostReady()) return;
        fs::remove(vaultFile()); // whatever opening wrote
        plugin->requests.clear();
    }
    void beforeEditorOpens() override {
        plugin->dispatch(vst::effSetSampleRate, 0, 0, nullptr, 48000.0f);
        plugin->dispatch(vst::effMainsChanged, 0, 1);
        for (int i = 0; i < kParamCount; ++i)
            defaults[i] = plugin->getParameter(i);
    }

    void move(int px, int py) {
        x->movePointer(px, py);
        idle();
    }
    void press(int px, int py, unsigned button = 1) {
        x->movePointer(px, py);
        x->button(button, true);
        idle();
    }
    void release(unsigned button = 1) {
        x->button(button, false);
        idle();
    }
    void click(int px, int py, unsigned button = 1) {
        press(px, py, button);
        release(button);
    }
    // Lets the double-click time pass, so the next press at the same place is a single one.
    void waitOutDoubleClick() {
        const auto end = std::chrono::steady_clock::now() + 550ms;
        while (std::chrono::steady_clock::now() < end)
            idle(1);
    }
    // Automation requests since the last clear, as (index, value).
    std::vector<std::pair<int, float>> automation() const {
        std::vector<std::pair<int, float>> out;
        for (const auto& r : plugin->requests)
            if (r.opcode == vst::audioMasterAutomate) out.emplace_back(r.index, r.opt);
        return out;
    }
    std::string display(int index) { return plugin->text(vst::effGetParamDisplay, index); }
    int program() { return static_cast<int>(plugin->dispatch(vst::effGetProgram)); }
    vst::intptr hostKey(int ch, int virtualKey = 0) {
        return plugin->dispatch(vst::effEditKeyDown, ch, virtualKey);
    }
    // The pixels of a square around a point of the window.
    std::vector<std::uint32_t> patch(int cx, int cy, int half) {
        return x->childPixels(cx - half, cy - half, 2 * half + 1, 2 * half + 1);
    }

    test::ConfigHome home; // a fresh per-user folder, so the crash vault starts empty
    float defaults[kParamCount] = {};
};

// Where the controls sit at 100 percent, from the tables the editor draws and hit-tests with.
struct Point {
    int x, y;
};
constexpr Point centreOf(const layout::Rect& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
constexpr Point knobCentre(int param) {
    for (const layout::KnobSpec& k : layout::knobTable)
        if (k.param == param) return {static_cast<int>(k.x), static_cast<int>(k.y)};
    return {-1, -1};
}
constexpr Point lampCentre(int lamp) {
    return {static_cast<int>(layout::headerLamps[static_cast<std::size_t>(lamp)].centreX),
            static_cast<int>(layout::kLampCentreY)};
}
constexpr Point modeButton(const layout::ModeSelector& selector, int choice) {
    return centreOf(selector.rects[static_cast<std::size_t>(choice)]);
}

constexpr int kDriveX = knobCentre(Drive).x, kDriveY = knobCentre(Drive).y;
constexpr int kEmptyX = 20, kEmptyY = 250; // no control here
static_assert(layout::hitKnob(kEmptyX, kEmptyY) < 0);

TEST_F(EditorInputTest, DraggingAKnobFollowsThePointerAutomatesEveryMoveAndStoresOnRelease) {
    struct Case {
        bool shift;
        float expected;
    };
    for (const Case c : {Case{false, 0.7f}, Case{true, 0.36f}}) {
        SCOPED_TRACE(c.shift ? "with Shift" : "without Shift");
        waitOutDoubleClick(); // the press below must not pair with the last case's release
        plugin->setParameter(Drive, 0.2f);
        plugin->dispatch(vst::effEditIdle);
        idle();
        const std::vector<std::uint32_t> before = patch(kDriveX, kDriveY, 30);
        plugin->requests.clear();
        press(kDriveX, kDriveY);
        if (c.shift) x->holdShift(true);
        for (int step = 1; step <= 4; ++step)
            move(kDriveX + step * 7, kDriveY - step * 20);
        if (c.shift) x->holdShift(false);
        const auto moves = automation();
        ASSERT_EQ(moves.size(), 4u) << "one automation per move";
        for (const auto& m : moves)
            EXPECT_EQ(m.first, Drive);
        EXPECT_NEAR(moves.back().second, c.expected, 1e-5f) << "80 units up, sideways ignored";
        EXPECT_NEAR(plugin->getParameter(Drive), c.expected, 1e-5f);
        EXPECT_FALSE(fs::exists(vaultFile())) << "nothing stored during the drag";
        release();
        EXPECT_TRUE(fs::exists(vaultFile())) << "stored at release";
        EXPECT_EQ(readFile(vaultFile()), plugin->chunk());
        EXPECT_EQ(automation().size(), 4u) << "the release itself automates nothing";
        EXPECT_NE(patch(kDriveX, kDriveY, 30), before) << "the knob's picture follows";
        fs::remove(vaultFile());
    }
    waitOutDoubleClick();
    plugin->setParameter(Drive, 0.5f);
    press(kDriveX, kDriveY);
    move(kDriveX, kDriveY - 300); // outside the window's top: the capture keeps the drag
    EXPECT_FLOAT_EQ(plugin->getParameter(Drive), 1.0f);
    release();
}

TEST_F(EditorInputTest, WheelStepsClampAndPassesOnOffTheKnobs) {
    struct Case {
        float start;
        unsigned button;
        bool shift;
        float expected;
    };
    const Case cases[] = {{0.99f, 4, false, 1.0f},
                          {0.01f, 5, false, 0.0f},
                          {0.5f, 4, false, 0.52f},
                          {0.5f, 5, true, 0.498f}};
    for (const Case& c : cases) {
        plugin->setParameter(Drive, c.start);
        plugin->requests.clear();
        x->movePointer(kDriveX, kDriveY);
        if (c.shift) x->holdShift(true);
        click(kDriveX, kDriveY, c.button);
        if (c.shift) x->holdShift(false);
        EXPECT_NEAR(plugin->getParameter(Drive), c.expected, 1e-6f) << c.start;
        ASSERT_EQ(automation().size(), 1u);
        EXPECT_TRUE(fs::exists(vaultFile()));
        fs::remove(vaultFile());
    }
    plugin->requests.clear();
    click(kEmptyX, kEmptyY, 4);
    EXPECT_TRUE(automation().empty());
    EXPECT_FALSE(fs::exists(vaultFile()));
}

// A notch the editor has no use for goes on to the host's window, press and release, where the
// host would scroll; the editor's own notches and its clicks stay with it.
TEST_F(EditorInputTest, AWheelNotchOffTheKnobsReachesTheHostWindow) {
    x->watchParentButtons();
    x->parentButtons();
    click(kEmptyX, kEmptyY, 5);
    const std::vector<test::XTestHost::ButtonSeen> seen = x->parentButtons();
    ASSERT_EQ(seen.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(seen[i].button, 5u);
        EXPECT_EQ(seen[i].press, i == 0);
        EXPECT_TRUE(seen[i].sent);
        EXPECT_EQ(seen[i].x, kEmptyX); // the editor sits at the parent's corner
        EXPECT_EQ(seen[i].y, kEmptyY);
        EXPECT_EQ(seen[i].subwindow, x->child().id);
    }
    click(kDriveX, kDriveY, 4);
    click(kEmptyX, kEmptyY);
    EXPECT_TRUE(x->parentButtons().empty());
}

TEST_F(EditorInputTest, RightClickAndDoubleClickResetAKnobToProgramZero) {
    for (const bool doubleClick : {false, true}) {
        SCOPED_TRACE(doubleClick ? "double-click" : "right-click");
        plugin->setParameter(Reso, 0.97f);
        plugin->requests.clear();
        if (doubleClick) {
            press(knobCentre(Reso).x, knobCentre(Reso).y);
            x->button(1, false);
            x->button(1, true);
            release();
        } else {
            click(knobCentre(Reso).x, knobCentre(Reso).y, 3);
        }
        EXPECT_FLOAT_EQ(plugin->getParameter(Reso), defaults[Reso]);
        ASSERT_FALSE(automation().empty());
        EXPECT_EQ(automation().back(), std::make_pair(static_cast<int>(Reso), defaults[Reso]));
        EXPECT_TRUE(fs::exists(vaultFile()));
        fs::remove(vaultFile());
    }
    plugin->requests.clear();
    click(kEmptyX, kEmptyY, 3);
    EXPECT_TRUE(automation().empty()) << "off the knobs a right-click does nothing";
}

TEST_F(EditorInputTest, ModeButtonsSetExactSteps) {
    struct Case {
        const layout::ModeSelector& selector;
        int choice;
        float value;
    };
    const Case cases[] = {
        {layout::driveModeSelector, 0, 0.0f},         {layout::driveModeSelector, 1, 1.0f / 3.0f},
        {layout::driveModeSelector, 2, 2.0f / 3.0f},  {layout::driveModeSelector, 3, 1.0f},
        {layout::crushModeSelector, 0, 0.0f},         {layout::crushModeSelector, 1, 0.5f},
        {layout::crushModeSelector, 2, 1.0f},         {layout::diveSyncSelector, 0, 0.0f},
        {layout::diveSyncSelector, 1, 0.5f},          {layout::diveSyncSelector, 2, 1.0f},
        {layout::filterModeSelector, 0, 0.0f},        {layout::filterModeSelector, 1, 1.0f / 3.0f},
        {layout::filterModeSelector, 2, 2.0f / 3.0f}, {layout::filterModeSelector, 3, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector.labels[static_cast<std::size_t>(c.choice)]);
        const Point at = modeButton(c.selector, c.choice);
        plugin->requests.clear();
        click(at.x, at.y);
        EXPECT_EQ(plugin->getParameter(c.selector.param), c.value);
        ASSERT_EQ(automation().size(), 1u);
        EXPECT_EQ(automation()[0], std::make_pair(c.selector.param, c.value));
        EXPECT_TRUE(fs::exists(vaultFile()));
        fs::remove(vaultFile());
    }
}

TEST_F(EditorInputTest, ProgramArrowsWrapAndStoreWithoutAutomation) {
    const Point previous = centreOf(layout::presetPrevRect);
    const Point next = centreOf(layout::presetNextRect);
    ASSERT_EQ(program(), 0);
    click(previous.x, previous.y);
    EXPECT_EQ(program(), 29);
    EXPECT_TRUE(fs::exists(vaultFile()));
    fs::remove(vaultFile());
    click(next.x, next.y);
    EXPECT_EQ(program(), 0);
    waitOutDoubleClick(); // a quick second click is a double-click, which only knobs take
    click(next.x, next.y);
    EXPECT_EQ(program(), 1);
    EXPECT_TRUE(fs::exists(vaultFile()));
    EXPECT_TRUE(automation().empty());
}

TEST_F(EditorInputTest, TheProgramMenuOpensBelowTheNameAndItsChoiceAutomatesEveryValue) {
    for (const float scale : {1.0f, 0.8f}) {
        SCOPED_TRACE(scale);
        const auto at = [scale](int v) { return static_cast<int>(static_cast<float>(v) * scale); };
        if (scale < 1.0f) {
            click(lampCentre(layout::lampZoom).x, lampCentre(layout::lampZoom).y); // 80 percent
            ASSERT_EQ(x->child().width, 912);
        }
        const int row = scale < 1.0f ? 7 : 4;
        plugin->requests.clear();
        std::atomic<bool> done{false};
        PopupSeen seen;
        std::thread chooser([&] {
            seen = chooseInPopup(row, x->originX(), x->originY());
            done = true;
        });
        press(at(centreOf(layout::presetNameRect).x), at(centreOf(layout::presetNameRect).y));
        while (!done)
            idle(1);
        chooser.join();
        release();
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.x, at(layout::presetNameRect.left)) << "the name button's left edge";
        EXPECT_EQ(seen.y, at(layout::presetNameRect.bottom + 2))
            << "two units below the name button";
        EXPECT_EQ(program(), row);
        const auto sent = automation();
        ASSERT_EQ(sent.size(), 26u);
        for (int i = 0; i < 26; ++i) {
            EXPECT_EQ(sent[static_cast<std::size_t>(i)].first, i);
            EXPECT_EQ(sent[static_cast<std::size_t>(i)].second, plugin->getParameter(i));
        }
        EXPECT_TRUE(fs::exists(vaultFile()));
        fs::remove(vaultFile());

        // Escape closes it without a change. The press that opens it again must not pair with
        // the last one into a double click, which opens no menu.
        waitOutDoubleClick();
        plugin->requests.clear();
        done = false;
        std::thread dismisser([&] {
            seen = chooseInPopup(-1, x->originX(), x->originY());
            done = true;
        });
        press(at(centreOf(layout::presetNameRect).x), at(centreOf(layout::presetNameRect).y));
        while (!done)
            idle(1);
        dismisser.join();
        release();
        idle();
        ASSERT_TRUE(seen.found) << "the menu opened again";
        EXPECT_EQ(program(), row);
        EXPECT_TRUE(automation().empty());
        EXPECT_FALSE(fs::exists(vaultFile()));
    }
}

// One thread plays the host: its idle calls, its own window's events and its audio blocks take
// turns. Were the open menu to keep an idle call, this test could not go on at all.
TEST_F(EditorInputTest, WithTheProgramMenuOpenTheHostsWindowAndAudioGoOn) {
    click(centreOf(layout::presetNameRect).x, centreOf(layout::presetNameRect).y);
    test::XTestHost::Popup menu;
    for (int round = 0; round < 300 && menu.id == 0; ++round) {
        idle(1);
        menu = x->popup();
    }
    ASSERT_NE(menu.id, 0u) << "the menu opened";
    std::vector<float> left(256, 0.25f), right(256, -0.25f);
    float* inputs[] = {left.data(), right.data()};
    std::vector<float> outLeft(256), outRight(256);
    float* outputs[] = {outLeft.data(), outRight.data()};
    for (int round = 0; round < 5; ++round) {
        idle(1);
        EXPECT_TRUE(x->ownEventRoundTrip()) << "the host's window handles its events";
        plugin->process(inputs, outputs, 256);
        EXPECT_TRUE(std::isfinite(outLeft[255]));
    }
    EXPECT_NE(x->popup().id, 0u) << "still open";
    EXPECT_NE(outLeft[255], 0.0f) << "the blocks were processed";

    // The choice still arrives, through a later idle call.
    const int row = 9;
    plugin->requests.clear();
    x->movePointer(menu.x + 40, menu.y + 3 + row * 18 + 9);
    idle();
    x->button(1, true);
    x->button(1, false);
    for (int round = 0; round < 300 && program() != row; ++round)
        idle(1);
    EXPECT_EQ(program(), row);
    EXPECT_EQ(automation().size(), 26u);
    EXPECT_EQ(x->popup().id, 0u);
}

TEST_F(EditorInputTest, ClosingTheEditorOrTheInstanceWithTheMenuOpenActsOnNothing) {
    for (const bool wholeInstance : {false, true}) {
        SCOPED_TRACE(wholeInstance ? "effClose" : "effEditClose");
        if (x->childCount() == 0) {
            ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, x->parent()), 1);
            idle();
        }
        click(centreOf(layout::presetNameRect).x, centreOf(layout::presetNameRect).y);
        test::XTestHost::Popup menu;
        for (int round = 0; round < 300 && menu.id == 0; ++round) {
            idle(1);
            menu = x->popup();
        }
        ASSERT_NE(menu.id, 0u);
        // The pointer rests on a row, as it would when the host closes the editor.
        x->movePointer(menu.x + 40, menu.y + 3 + 5 * 18 + 9);
        idle();
        plugin->requests.clear();
        if (wholeInstance)
            plugin->close();
        else
            plugin->dispatch(vst::effEditClose);
        EXPECT_EQ(x->popup().id, 0u) << "the menu went with the editor";
        EXPECT_EQ(x->childCount(), 0);
        EXPECT_TRUE(plugin->requests.empty());
        if (!wholeInstance) {
            EXPECT_EQ(program(), 0);
        }
        x->button(1, true); // a click that would have chosen the row
        x->button(1, false);
        idle();
        if (!wholeInstance) {
            EXPECT_EQ(program(), 0);
        }
    }
}

TEST_F(EditorInputTest, BypassButtonAndLampToggleWithoutStoring) {
    for (const Point at : {centreOf(layout::bypassRect), lampCentre(layout::lampBypass)}) {
        SCOPED_TRACE(at.x);
        plugin->requests.clear();
        click(at.x, at.y);
        EXPECT_EQ(plugin->getParameter(Bypass), 1.0f);
        waitOutDoubleClick();
        click(at.x, at.y);
        EXPECT_EQ(plugin->getParameter(Bypass), 0.0f);
        const auto sent = automation();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0], std::make_pair(static_cast<int>(Bypass), 1.0f));
        EXPECT_EQ(sent[1], std::make_pair(static_cast<int>(Bypass), 0.0f));
        EXPECT_FALSE(fs::exists(vaultFile()));
    }
}

TEST_F(EditorInputTest, SlamDiveHoldsTheTriggerUntilReleaseEvenOutsideTheWindow) {
    press(centreOf(layout::diveRect).x, centreOf(layout::diveRect).y);
    EXPECT_EQ(plugin->getParameter(DiveTrg), 1.0f);
    move(1250, 780); // off the window: the capture keeps the hold
    release();
    EXPECT_EQ(plugin->getParameter(DiveTrg), 0.0f);
    const auto sent = automation();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], std::make_pair(static_cast<int>(DiveTrg), 1.0f));
    EXPECT_EQ(sent[1], std::make_pair(static_cast<int>(DiveTrg), 0.0f));
    EXPECT_FALSE(fs::exists(vaultFile()));
}

// The pad's request reaches the engine: the next block dives, where an instance that was not
// clicked plays the same input unchanged by a dive.
TEST_F(EditorInputTest, SlamDiveStartsADiveAtTheNextBlock) {
    host::HostedPlugin twin(pluginPath());
    ASSERT_TRUE(twin.loaded()) << twin.error();
    twin.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    twin.dispatch(vst::effMainsChanged, 0, 1);
    const auto blockOn = [](host::HostedPlugin& p) {
        constexpr int kFrames = 512;
        std::vector<float> in(kFrames), left(kFrames), right(kFrames);
        for (int n = 0; n < kFrames; ++n)
            in[static_cast<std::size_t>(n)] = 0.5f * std::sin(0.0288f * static_cast<float>(n));
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {left.data(), right.data()};
        p.process(inputs, outputs, kFrames);
        return left;
    };
    EXPECT_EQ(blockOn(*plugin), blockOn(twin)) << "two untouched instances play alike";
    click(centreOf(layout::diveRect).x,
          centreOf(layout::diveRect)
              .y); // DiveTrg is back at 0 before the block: only the pad's request remains
    ASSERT_EQ(plugin->getParameter(DiveTrg), 0.0f);
    EXPECT_NE(blockOn(*plugin), blockOn(twin)) << "the clicked instance dives";
}

TEST_F(EditorInputTest, RecoverAppliesTheStoredSessionAndRepaintsOnlyThen) {
    const Point recover = centreOf(layout::recoverRect);
    click(kEmptyX, kEmptyY); // nothing stored: nothing happens
    idle(8);
    x->drawnArea();
    plugin->setParameter(Drive, 0.9f);
    move(recover.x, recover.y); // the hover repaint comes first
    idle(8);
    x->drawnArea();
    click(recover.x, recover.y);
    idle(8);
    EXPECT_EQ(x->drawnArea(), 0) << "no repaint without a session";
    EXPECT_FLOAT_EQ(plugin->getParameter(Drive), 0.9f);

    plugin->setParameter(Drive, 0.3f);
    // A mode button stores the session with Drive at 0.3.
    click(modeButton(layout::driveModeSelector, 0).x, modeButton(layout::driveModeSelector, 0).y);
    ASSERT_TRUE(fs::exists(vaultFile()));
    plugin->setParameter(Drive, 0.9f);
    move(recover.x, recover.y);
    waitOutDoubleClick();
    x->drawnArea();
    click(recover.x, recover.y);
    EXPECT_FLOAT_EQ(plugin->getParameter(Drive), 0.3f);
    EXPECT_GT(x->drawnArea(), 0);

    std::ofstream(vaultFile(), std::ios::binary) << "not a session";
    plugin->setParameter(Drive, 0.9f);
    waitOutDoubleClick();
    idle(8);
    x->drawnArea();
    click(recover.x, recover.y);
    idle(8);
    EXPECT_FLOAT_EQ(plugin->getParameter(Drive), 0.9f);
    EXPECT_EQ(x->drawnArea(), 0) << "a refused session repaints nothing";
}

TEST_F(EditorInputTest, TypedValuesCommitInDisplayUnits) {
    struct Case {
        int param;
        const char* keys;
        const char* shown;
    };
    const Case cases[] = {
        {DiveSt, "-12.5", "-12.5 st"},
        {Rate, "6800", "6800 Hz"},
        {Gate, "0", "OFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        click(knobCentre(c.param).x, knobCentre(c.param).y); // arms the entry on the knob
        for (const char* k = c.keys; *k != 0; ++k)
            EXPECT_EQ(hostKey(*k), 1);
        EXPECT_EQ(hostKey(0, vst::VKEY_RETURN), 1);
        EXPECT_EQ(display(c.param), c.shown);
        EXPECT_EQ(hostKey(0, vst::VKEY_ESCAPE), 0) << "Escape with no text is not used";
    }
    // The same through the window's own keys.
    click(knobCentre(Output).x, knobCentre(Output).y);
    for (const unsigned long sym : {XK_KP_Add, XK_3, XK_period, XK_5, XK_minus})
        x->key(sym);
    x->key(XK_Return);
    idle();
    EXPECT_EQ(display(Output), "-3.5 dB");

    click(kEmptyX, kEmptyY); // disarms
    EXPECT_EQ(hostKey('5'), 0);
    EXPECT_EQ(hostKey(0, vst::VKEY_RETURN), 0);
}

// Producers with a German or French keyboard type the decimal point as a comma, or with the
// keypad's decimal key, which such a layout sends as KP_Separator: "2,5" is 2.5, not 25.
TEST_F(EditorInputTest, ACommaOrTheKeypadSeparatorIsTheDecimalPoint) {
    click(knobCentre(DiveSt).x, knobCentre(DiveSt).y);
    for (const char key : std::string("-2,5"))
        EXPECT_EQ(hostKey(key), 1);
    EXPECT_EQ(hostKey(0, vst::VKEY_RETURN), 1);
    EXPECT_EQ(display(DiveSt), "-2.5 st");

    struct Case {
        const char* name;
        unsigned long digit, separator;
        const char* shown;
    };
    const Case cases[] = {{"keypad separator", XK_1, XK_KP_Separator, "-1.5 dB"},
                          {"comma key", XK_2, XK_comma, "-2.5 dB"}};
    click(knobCentre(Output).x, knobCentre(Output).y);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const unsigned long sym : {static_cast<unsigned long>(XK_minus), c.digit, c.separator,
                                        static_cast<unsigned long>(XK_5)})
            x->key(sym);
        x->key(XK_Return);
        idle();
        EXPECT_EQ(display(Output), c.shown);
    }
}

TEST_F(EditorInputTest, HidingTheHostWindowUnmapsASmallFrame) {
    ASSERT_TRUE(x->parentMapped());
    click(lampCentre(layout::lampHide).x, lampCentre(layout::lampHide).y);
    EXPECT_FALSE(x->parentMapped());
}

// A host whose top-level window is much larger than the editor holds it in a frame of its own:
// the lamp hides that frame and leaves the host's window alone.
class EditorInFrameTest : public EditorInputTest {
protected:
    void makeParent() override { x->createFramedParent(1600, 1000, 1140, 680); }
};

TEST_F(EditorInFrameTest, HidingInALargeHostWindowUnmapsOnlyTheFrame) {
    ASSERT_TRUE(x->parentMapped());
    ASSERT_TRUE(x->topLevelMapped());
    click(lampCentre(layout::lampHide).x, lampCentre(layout::lampHide).y);
    EXPECT_FALSE(x->parentMapped());
    EXPECT_TRUE(x->topLevelMapped());
}

#ifdef TAVREN_HOOKS_PLUGIN

class EditorShieldInputTest : public EditorInputTest {
protected:
    std::string pluginPath() override { return TAVREN_HOOKS_PLUGIN; }
    template <class F>
    F hook(const char* name) {
        void* library = platform::openLibrary(TAVREN_HOOKS_PLUGIN);
        return reinterpret_cast<F>(platform::findSymbol(library, name));
    }
    void process() {
        std::vector<float> l(256, 0.1f), r(256, 0.1f), ol(256), orr(256);
        float* in[] = {l.data(), r.data()};
        float* out[] = {ol.data(), orr.data()};
        plugin->process(in, out, 256);
    }
};

constexpr int kEngineSite = 0, kWndProcSite = 4, kCppException = 3;

TEST_F(EditorShieldInputTest, ResetEngineClearsATrippedShieldAndIsNothingOtherwise) {
    auto arm = hook<void (*)(int, int, int)>("tavrenTestArmFault");
    auto bypassed = hook<int (*)(vst::AEffect*)>("tavrenTestShieldBypass");
    ASSERT_NE(arm, nullptr);
    // Not tripped: the press reaches the DIVE DEPTH knob under the button's area.
    // The top of the DIVE DEPTH knob's body, which the button covers.
    const Point covered{knobCentre(DiveSt).x, knobCentre(DiveSt).y - 24};
    ASSERT_TRUE(
        layout::hitResetButton(static_cast<float>(covered.x), static_cast<float>(covered.y)));
    const float before = plugin->getParameter(DiveSt);
    press(covered.x, covered.y);
    move(covered.x, covered.y - 20);
    release();
    EXPECT_NE(plugin->getParameter(DiveSt), before);

    arm(kEngineSite, kCppException, 1);
    process();
    waitOutDoubleClick();
    ASSERT_EQ(bypassed(plugin->effect()), 1);
    plugin->requests.clear();
    press(covered.x, covered.y);
    move(covered.x, covered.y - 20);
    release();
    EXPECT_EQ(bypassed(plugin->effect()), 0);
    EXPECT_TRUE(automation().empty()) << "the click was the button's only";
}

TEST_F(EditorShieldInputTest, AFaultInTheWindowProcedureDropsOneEventAndTheEditorGoesOn) {
    auto arm = hook<void (*)(int, int, int)>("tavrenTestArmFault");
    ASSERT_NE(arm, nullptr);
    arm(kWndProcSite, kCppException, 0); // every event faults while armed
    // DrvMode step 1: lost to the fault
    click(modeButton(layout::driveModeSelector, 1).x, modeButton(layout::driveModeSelector, 1).y);
    arm(kWndProcSite, 0, 0);
    EXPECT_EQ(plugin->getParameter(DrvMode), defaults[DrvMode]);
    // ... the next click works
    click(modeButton(layout::driveModeSelector, 2).x, modeButton(layout::driveModeSelector, 2).y);
    EXPECT_FLOAT_EQ(plugin->getParameter(DrvMode), 2.0f / 3.0f);
    EXPECT_EQ(x->childCount(), 1);
}

#endif

} // namespace
} // namespace tavren
