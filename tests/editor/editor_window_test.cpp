// EditorWindow inside a real instance on a real X server: the timer's activity rule, the value
// entry's expiry, the zoom change and the update rectangle. In-process, because what makes the
// editor active (the audio thread's idle flag, a drag, a held dive) and the zoom toggle are set
// here directly instead of through input the editor does not take yet.
#include "editor/editor_layout.h"
#include "editor/editor_picture.h"
#include "editor/editor_window.h"
#include "platform/clock.h"
#include "plugin/plugin_instance.h"
#include "tests/editor/view_background.h"
#include "tests/editor/x_test_host.h"
#include "vst_shell/effect_record.h"
#include "vst_shell/vst_effect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace tavren {
namespace {

using namespace std::chrono_literals;

// The window at 100 and at 80 percent: the sizes a host is asked for, in pixels.
constexpr int kFullWidth = 1140;
constexpr int kFullHeight = 680;
constexpr int kZoomedWidth = 912;
constexpr int kZoomedHeight = 544;
// 1140 * 680 = 775200 pixels. The area sums it is compared with are long long, so it has that type
// too.
constexpr long long kFullFrame = static_cast<long long>(kFullWidth) * kFullHeight;
static_assert(kFullWidth == static_cast<int>(layout::kSurfaceWidth) &&
              kFullHeight == static_cast<int>(layout::kSurfaceHeight));
// Both divisions come out whole (4560 / 5 = 912, 2720 / 5 = 544), so the 80 percent size needs no
// rounding rule.
static_assert(kZoomedWidth == kFullWidth * 4 / 5 && kZoomedHeight == kFullHeight * 4 / 5);

struct SizeRequest {
    std::int32_t opcode;
    std::int32_t index;
    vst::intptr value;
};
// At namespace scope because the host callback is a plain function and cannot capture the fixture.
// It outlives each test, so SetUp empties it.
std::vector<SizeRequest> requests;

// Records every opcode, not just size requests, and answers 0 to all. A test that counts entries
// must therefore clear the list right before the call it looks at.
vst::intptr recordingHost(vst::AEffect*, std::int32_t opcode, std::int32_t index, vst::intptr value,
                          void*, float) {
    requests.push_back({opcode, index, value});
    return 0;
}

class EditorInInstanceTest : public test::XHostTest {
protected:
    // The early return leaves effect and instance null, which is why TearDown checks effect before
    // using it. The list is cleared before the effect is built, so host calls made during
    // construction stay in it.
    void SetUp() override {
        XHostTest::SetUp();
        if (!hostReady()) return;
        requests.clear();
        // Only the AEffect record is kept. The VstEffect behind it is given up again through
        // effClose in TearDown.
        effect = (new VstEffect(&recordingHost))->record();
        instance = &liveEffect(effect)->instance();
        x->createParent(kFullWidth, kFullHeight);
    }
    // The effect is closed before the base class tears down, while the X side of the fixture still
    // stands.
    void TearDown() override {
        if (effect != nullptr) effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0);
        XHostTest::TearDown();
    }

    // False either when the editor refuses to open or when its child window cannot be watched, so
    // a test asserts on this before measuring anything.
    bool open() {
        if (!instance->editor().open(x->parent())) return false;
        return x->watchChild();
    }
    // Plays the host's idle loop, one effEditIdle about every 5 ms. The span is a lower bound: the
    // last round can run past the end, so a test that needs the real duration has to measure it.
    void idleFor(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            effect->dispatcher(effect, vst::effEditIdle, 0, 0, nullptr, 0);
            std::this_thread::sleep_for(5ms);
        }
    }
    // Turns the drawn pixels into whole frames, rounded to nearest: 775200 + 387600 = 1162800,
    // divided by 775200, gives 1. Anything under half a frame counts as 0, so small partial copies
    // need drawnArea itself. The tests rely on each read of drawnArea starting a new count.
    int frames(int width = kFullWidth, int height = kFullHeight) {
        const long long full = static_cast<long long>(width) * height;
        return static_cast<int>((x->drawnArea() + full / 2) / full);
    }
    // Waits for the first frame of a new window; its frame count.
    int firstFrames() {
        // The lambda keeps the editor idling in 20 ms slices while the helper waits for drawing to
        // appear. The result is rounded as in frames().
        const long long area = x->firstDrawing([this] { idleFor(20ms); });
        return static_cast<int>((area + kFullFrame / 2) / kFullFrame);
    }
    // The dispatcher writes a pointer into r. The struct is copied out, so the caller holds plain
    // values. This also works with no window open.
    vst::ERect rect() {
        vst::ERect* r = nullptr;
        effect->dispatcher(effect, vst::effEditGetRect, 0, 0, &r, 0);
        return *r;
    }

    // Both stay null until SetUp gets past the display check. instance is borrowed from the effect
    // and must not be used after effClose.
    vst::AEffect* effect = nullptr;
    PluginInstance* instance = nullptr;
};

TEST_F(EditorInInstanceTest, FramesArriveWithTheTimerWhileActiveThenOneLast) {
    // set(p, true) makes one source of activity hold and set(p, false) ends it, so every case runs
    // through the same checks.
    struct Case {
        const char* what;
        std::function<void(PluginInstance&, bool)> set;
    };
    const Case cases[] = {
        {"audio running", [](PluginInstance& p, bool on) { p.activity().idle.store(!on); }},
        {"knob dragged",
         [](PluginInstance& p, bool on) { p.editor().state.dragKnob = on ? 3 : -1; }},
        {"dive held", [](PluginInstance& p, bool on) { p.editor().state.diveHeld = on; }},
        {"dive shown",
         [](PluginInstance& p, bool on) {
             // The two depths lie on either side of the point where the dive counts as moving:
             // 0.006 must keep the timer painting, 0.004 must let it stop.
             p.engine().analysis.diveDepthShown.store(on ? 0.006f : 0.004f);
         }},
        {"entry typed",
         [](PluginInstance& p, bool on) {
             // Arming comes first in both directions. The key carries the current tick, so the
             // entry cannot expire within the 400 ms of the active phase.
             p.editor().state.valueEntry.arm(0);
             if (on)
                 p.editor().state.valueEntry.keyChar('5', platform::tickMilliseconds());
             else
                 p.editor().state.valueEntry.disarm();
         }},
    };
    ASSERT_TRUE(open());
    ASSERT_EQ(firstFrames(), 1);
    idleFor(100ms);
    ASSERT_EQ(x->drawnArea(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counters run on across cases, so each check works with the difference from a value
        // taken just before the change.
        const std::uint64_t paintsBefore = instance->editor().paintsHandled();
        const std::uint64_t composedBefore = instance->editor().framesComposed();
        c.set(*instance, true);
        // The real time is measured because idleFor can overrun on a loaded machine, and the upper
        // bound on paints must grow with it.
        const auto start = std::chrono::steady_clock::now();
        idleFor(400ms);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        const auto paints =
            static_cast<long long>(instance->editor().paintsHandled() - paintsBefore);
        // For exactly 400 ms the limit is 400 / 25 + 1 = 17; the extra one allows for a tick at
        // the edge of the span.
        EXPECT_LE(paints, ms / 25 + 1) << "never faster than the 25 ms timer";
        // How many depends on how fast this machine paints (a sanitizer build under load can
        // take longer than a tick per frame), so only a few are required.
        EXPECT_GE(paints, 3) << "the timer keeps asking for frames while something can move";
        // Only the change of look is drawn, once; the frames after it find nothing changed
        // and neither draw nor copy anything.
        EXPECT_LE(instance->editor().framesComposed() - composedBefore, 1u);
        EXPECT_LE(x->drawnArea(), kFullFrame / 4);
        EXPECT_TRUE(instance->editor().state.animating);
        const std::uint64_t paintsActive = instance->editor().paintsHandled();
        c.set(*instance, false);
        idleFor(200ms);
        EXPECT_EQ(instance->editor().paintsHandled() - paintsActive, 1u)
            << "exactly one final frame";
        EXPECT_FALSE(instance->editor().state.animating);
        // Throws away the area of the final frame, so the zero expected below covers only the 100
        // ms that follow.
        x->drawnArea();
        idleFor(100ms);
        // Still measured from the end of the active phase: the one final frame stays the only one.
        EXPECT_EQ(instance->editor().paintsHandled() - paintsActive, 1u);
        EXPECT_EQ(x->drawnArea(), 0);
    }
}

// A knob drag draws the knob's cell and what depends on its value, and copies only that.
TEST_F(EditorInInstanceTest, AKnobDragCopiesOnlyWhatDependsOnTheKnob) {
    // views lists the view numbers whose pixel areas together must equal what one value change
    // copies.
    struct Case {
        const char* what;
        int row;
        std::vector<int> views;
    };
    const int curve = 10; // the CURVE knob's row; the dive pad draws its curve
    // Ties the fixed row to its parameter, so a reordered knob table stops the test here instead
    // of giving a puzzling area mismatch.
    ASSERT_EQ(layout::knobTable[static_cast<std::size_t>(curve)].param, DiveCrv);
    const Case cases[] = {
        {"drive", 1, {firstKnobView + 1}},
        {"curve", curve, {firstKnobView + curve, divePadView}},
    };
    ASSERT_TRUE(open());
    ASSERT_EQ(firstFrames(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int param = layout::knobTable[static_cast<std::size_t>(c.row)].param;
        // Drag and hover are set together and given 60 ms to be drawn. The read after that
        // discards this highlight, leaving only value changes to be measured.
        instance->editor().state.dragKnob = c.row;
        instance->editor().state.hoverKnob = c.row;
        idleFor(60ms);
        x->drawnArea();
        long long expected = 0;
        for (const int view : c.views) {
            const gfx::RectI r = viewPixels(view, kFullWidth, kFullHeight);
            expected += static_cast<long long>(r.width()) * r.height();
        }
        // The values differ from one another, so each step has something new to draw. The
        // comparison is exact: a second copy within the 40 ms would double the area, and a missed
        // one would leave 0.
        for (const float value : {0.2f, 0.6f, 0.9f}) {
            instance->setParameter(param, value);
            idleFor(40ms);
            EXPECT_EQ(x->drawnArea(), expected) << value;
        }
        // -1 means no knob. The pause lets the release be drawn before the next case starts.
        instance->editor().state.dragKnob = -1;
        instance->editor().state.hoverKnob = -1;
        idleFor(60ms);
    }
}

// An editor whose host window is hidden draws nothing while the timer runs, and shows the
// newest picture once the host shows it again.
TEST_F(EditorInInstanceTest, AHiddenEditorPaintsNothing) {
    ASSERT_TRUE(open());
    ASSERT_EQ(firstFrames(), 1);
    // Keeps the editor active, so the timer has a reason to run and the absence of paints is due
    // to the hidden window.
    instance->activity().idle.store(false);
    x->showParent(false);
    // Lets anything still under way from before the hiding finish, so the two counts below are a
    // steady baseline.
    idleFor(60ms);
    const std::uint64_t composed = instance->editor().framesComposed();
    const std::uint64_t paints = instance->editor().paintsHandled();
    instance->setParameter(Drive, 0.9f);
    idleFor(200ms);
    EXPECT_TRUE(instance->editor().state.animating) << "the timer still runs";
    EXPECT_EQ(instance->editor().paintsHandled(), paints);
    EXPECT_EQ(instance->editor().framesComposed(), composed);
    // Ends the activity before the window returns, so what is drawn next comes from the exposure
    // and the waiting knob change.
    instance->activity().idle.store(true);

    x->showParent(true);
    x->drawnArea();
    idleFor(200ms);
    EXPECT_EQ(instance->editor().framesComposed(), composed + 1) << "the drive knob, once";
    EXPECT_EQ(frames(), 1) << "the exposed window, whole";
}

TEST_F(EditorInInstanceTest, TheTimerLetsAnOldEntryExpire) {
    ASSERT_TRUE(open());
    ASSERT_EQ(firstFrames(), 1);
    ValueEntry& entry = instance->editor().state.valueEntry;
    entry.arm(2);
    entry.keyChar('4', platform::tickMilliseconds());
    idleFor(60ms);
    EXPECT_EQ(entry.text, "4") << "a fresh entry stays";
    // Moves the last key 8.1 seconds into the past instead of sleeping that long. Expiry clears
    // the text and the tick but leaves the entry armed, ready for new digits.
    entry.lastKeyTick = platform::tickMilliseconds() - 8100;
    idleFor(60ms);
    EXPECT_EQ(entry.text, "");
    EXPECT_EQ(entry.lastKeyTick, 0u);
    EXPECT_TRUE(entry.armed());
}

TEST_F(EditorInInstanceTest, ZoomResizesTheWindowTellsTheHostAndSticksAcrossReopen) {
    ASSERT_TRUE(open());
    ASSERT_EQ(firstFrames(), 1);
    // Drops what the host was asked during construction and opening, so the size of 1 below means
    // the zoom made a single call.
    requests.clear();

    instance->editor().toggleZoom();
    EXPECT_FLOAT_EQ(instance->editor().state.uiScale, 0.8f);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].opcode, vst::audioMasterSizeWindow);
    // audioMasterSizeWindow carries the width in index and the height in value.
    EXPECT_EQ(requests[0].index, kZoomedWidth);
    EXPECT_EQ(requests[0].value, kZoomedHeight);
    // Read before any idling: the reported rectangle must change with the toggle itself, not with
    // a later timer tick.
    EXPECT_EQ(rect().right, kZoomedWidth);
    EXPECT_EQ(rect().bottom, kZoomedHeight);
    EXPECT_EQ(rect().left, 0);
    EXPECT_EQ(rect().top, 0);
    idleFor(60ms);
    EXPECT_EQ(x->child().width, kZoomedWidth);
    EXPECT_EQ(x->child().height, kZoomedHeight);
    EXPECT_EQ(frames(kZoomedWidth, kZoomedHeight), 1) << "the repaint after the zoom";
    EXPECT_EQ(instance->editor().frameLayer().width(), kZoomedWidth);
    EXPECT_EQ(instance->editor().frameLayer().height(), kZoomedHeight);
    // The last pixel of the bottom right corner is cut away by the rounding, while the middle of
    // the bottom edge belongs to the window.
    EXPECT_FALSE(x->shapeContains(kZoomedWidth - 1, kZoomedHeight - 1))
        << "the rounded shape follows the new size";
    EXPECT_TRUE(x->shapeContains(kZoomedWidth / 2, kZoomedHeight - 1));
    EXPECT_EQ(x->childPixel(900, 530),
              tavren::viewtest::editorBackgroundRgb(900, 530, kZoomedWidth, kZoomedHeight));

    // Closing drops the frame layer but not uiScale, which is what lets the reopened window come
    // up at 912 by 544.
    instance->editor().close();
    EXPECT_TRUE(instance->editor().frameLayer().empty());
    ASSERT_TRUE(instance->editor().open(x->parent()));
    EXPECT_EQ(x->child().width, kZoomedWidth) << "a reopened editor keeps the zoom";
    EXPECT_EQ(x->child().height, kZoomedHeight);

    requests.clear();
    instance->editor().toggleZoom();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].index, kFullWidth);
    EXPECT_EQ(requests[0].value, kFullHeight);
    EXPECT_EQ(rect().right, kFullWidth);
    EXPECT_EQ(rect().bottom, kFullHeight);
    EXPECT_FLOAT_EQ(instance->editor().state.uiScale, 1.0f);
}

// With no window to resize, the toggle still changes the reported rectangle, and open then creates
// the child at that size.
TEST_F(EditorInInstanceTest, ZoomWhileClosedOpensAtTheNewSize) {
    instance->editor().toggleZoom();
    EXPECT_EQ(rect().right, kZoomedWidth);
    ASSERT_TRUE(instance->editor().open(x->parent()));
    EXPECT_EQ(x->child().width, kZoomedWidth);
    EXPECT_EQ(x->child().height, kZoomedHeight);
}

TEST_F(EditorInInstanceTest, AnExposedPartIsAllThatIsCopied) {
    ASSERT_TRUE(open());
    ASSERT_EQ(firstFrames(), 1);
    x->exposeChild(100, 50, 200, 120);
    idleFor(60ms);
    // 200 * 120 = 24000 pixels, against 775200 for a full repaint.
    EXPECT_EQ(x->drawnArea(), 200LL * 120);
}

TEST_F(EditorInInstanceTest, ClosingEmptiesLayersAndKnobImages) {
    ASSERT_TRUE(open());
    ASSERT_EQ(firstFrames(), 1);
    EXPECT_EQ(instance->editor().frameLayer().width(), kFullWidth);
    gfx::Layer knob;
    ASSERT_TRUE(knob.create(54, 54));
    // Plants an image by hand so that close has an entry to remove and the empty check cannot pass
    // on an untouched cache.
    instance->editor().state.knobImageCache.emplace(21, std::move(knob));
    instance->editor().close();
    EXPECT_TRUE(instance->editor().frameLayer().empty());
    EXPECT_TRUE(instance->editor().state.knobImageCache.empty());
    EXPECT_FALSE(instance->editor().isOpen());
    EXPECT_EQ(instance->editor().handle(), nullptr);
}

TEST_F(EditorInInstanceTest, ComposesOffScreenWithoutAWindow) {
    // A zero width is refused with false.
    EXPECT_FALSE(instance->editor().composeFrame(0, kFullHeight));
    ASSERT_TRUE(instance->editor().composeFrame(kFullWidth, kFullHeight));
    EXPECT_EQ(instance->editor().frameLayer().pixel(kFullWidth / 2, kFullHeight / 2),
              tavren::viewtest::editorBackgroundPixel(kFullWidth / 2, kFullHeight / 2, kFullWidth,
                                                      kFullHeight));
    // A second call with another size replaces the layer's dimensions; no close is needed in
    // between.
    ASSERT_TRUE(instance->editor().composeFrame(kZoomedWidth, kZoomedHeight));
    EXPECT_EQ(instance->editor().frameLayer().width(), kZoomedWidth);
    // The layer is a full rectangle: its last pixel holds background, although the window's shape
    // leaves that corner out.
    EXPECT_EQ(instance->editor().frameLayer().pixel(kZoomedWidth - 1, kZoomedHeight - 1),
              tavren::viewtest::editorBackgroundPixel(kZoomedWidth - 1, kZoomedHeight - 1,
                                                      kZoomedWidth, kZoomedHeight));
}

} // namespace
} // namespace tavren
