// The editor window on a real X server, driven the way a host drives it: through the built
// plug-in's entry point with a parent window of the host's own, and pumped by effEditIdle.
#include "editor/editor_layout.h"
#include "tests/editor/view_background.h"
#include "tests/editor/x_test_host.h"
#include "tools/host/hosted_plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace tavren {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 1140;
constexpr int kHeight = 680;
static_assert(kWidth == static_cast<int>(layout::kSurfaceWidth) &&
              kHeight == static_cast<int>(layout::kSurfaceHeight));
constexpr long long kFullFrame = static_cast<long long>(kWidth) * kHeight;

class EditorWindowTest : public test::XHostTest {
protected:
    void SetUp() override {
        XHostTest::SetUp();
        if (!hostReady()) return;
        plugin = std::make_unique<host::HostedPlugin>(host::defaultPluginPath());
        ASSERT_TRUE(plugin->loaded()) << plugin->error();
        plugin->dispatch(vst::effOpen);
        plugin->dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
        plugin->dispatch(vst::effSetBlockSize, 0, 256);
        plugin->dispatch(vst::effMainsChanged, 0, 1);
        x->createParent(kWidth, kHeight);
    }

    void TearDown() override {
        plugin.reset();
        XHostTest::TearDown();
    }

    vst::ERect editorRect() {
        vst::ERect* rect = nullptr;
        plugin->dispatch(vst::effEditGetRect, 0, 0, &rect);
        return rect != nullptr ? *rect : vst::ERect{-1, -1, -1, -1};
    }

    // Calls effEditIdle for the time, as a host's UI loop would, feeding a block of audio
    // before each call when sound is given (0 feeds silence, negative feeds nothing).
    int idleFor(std::chrono::milliseconds span, float sound = -1) {
        int calls = 0;
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            if (sound >= 0) block(sound);
            plugin->dispatch(vst::effEditIdle);
            ++calls;
            std::this_thread::sleep_for(5ms);
        }
        return calls;
    }

    void block(float level) {
        std::vector<float> left(256), right(256), outL(256), outR(256);
        for (std::size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = level * std::sin(static_cast<float>(i) * 0.05f);
        float* in[] = {left.data(), right.data()};
        float* out[] = {outL.data(), outR.data()};
        plugin->process(in, out, 256);
    }

    // The window's pixel once it shows the background there: the first frame comes with the
    // window's first exposure, which a busy server may deliver late, so this waits for it (up
    // to ten seconds on a loaded machine) instead of for a fixed time.
    std::uint32_t shownPixel(int px, int py) {
        const std::uint32_t expected = viewtest::editorBackgroundRgb(px, py, kWidth, kHeight);
        const auto end = std::chrono::steady_clock::now() + 10s;
        std::uint32_t p = x->childPixel(px, py);
        while (p != expected && std::chrono::steady_clock::now() < end) {
            idleFor(20ms);
            p = x->childPixel(px, py);
        }
        return p;
    }

    int frames() { return framesIn(x->drawnArea()); }
    int firstFrames() {
        return framesIn(x->firstDrawing([this] { idleFor(20ms); }));
    }
    static int framesIn(long long area) {
        return static_cast<int>((area + kFullFrame / 2) / kFullFrame);
    }

    std::unique_ptr<host::HostedPlugin> plugin;
};

TEST_F(EditorWindowTest, OpensOnceAsAShapedChildOfTheHostWindow) {
    const vst::ERect before = editorRect();
    EXPECT_EQ(before.top, 0);
    EXPECT_EQ(before.left, 0);
    EXPECT_EQ(before.bottom, kHeight);
    EXPECT_EQ(before.right, kWidth);

    ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, x->parent()), 1);
    const test::ChildWindow first = x->child();
    EXPECT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, x->parent()), 0);
    EXPECT_EQ(x->childCount(), 1) << "a second open must not add a window";
    EXPECT_EQ(x->child().id, first.id);

    EXPECT_EQ(first.width, kWidth);
    EXPECT_EQ(first.height, kHeight);
    EXPECT_TRUE(first.mapped);
    EXPECT_EQ(x->childName(), "TavrenGrind v1.0.0");
    EXPECT_EQ(x->childClass(), "TavrenGrindV10Editor");
    EXPECT_FALSE(x->shapeContains(0, 0)) << "rounded corners";
    EXPECT_FALSE(x->shapeContains(kWidth - 1, kHeight - 1));
    EXPECT_TRUE(x->shapeContains(6, 0));
    EXPECT_TRUE(x->shapeContains(0, 6));
    EXPECT_TRUE(x->shapeContains(kWidth / 2, kHeight / 2));

    EXPECT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, nullptr), 0);
}

TEST_F(EditorWindowTest, ShowsTheComposedFrame) {
    ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, x->parent()), 1);
    idleFor(100ms);
    EXPECT_EQ(shownPixel(kWidth / 2, kHeight / 2),
              viewtest::editorBackgroundRgb(kWidth / 2, kHeight / 2, kWidth, kHeight));
    EXPECT_EQ(shownPixel(8, 1), viewtest::editorBackgroundRgb(8, 1, kWidth, kHeight));
}

TEST_F(EditorWindowTest, AnIdleInstanceShowsOneFrameAndThenWaits) {
    ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, x->parent()), 1);
    ASSERT_TRUE(x->watchChild()) << "the server has no DAMAGE extension";
    EXPECT_EQ(firstFrames(), 1) << "the first frame comes from the window becoming visible";
    idleFor(300ms);
    EXPECT_EQ(frames(), 0);
    idleFor(200ms, 0.0f); // silent audio keeps the instance idle
    EXPECT_EQ(frames(), 0);
    // A program change repaints once, and only the knobs, selectors and name that changed.
    plugin->dispatch(vst::effSetProgram, 0, 1);
    idleFor(100ms);
    const long long drawn = x->drawnArea();
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, kFullFrame / 2);
    idleFor(100ms);
    EXPECT_EQ(x->drawnArea(), 0);
}

// A host playing: a 512-frame block of a sine (or of silence) through processReplacing, then
// effEditIdle, about every 10 ms. Frames follow the 25 ms timer while sound runs; the 40th
// silent block makes the instance idle, and the editor then draws one last frame and stops.
TEST_F(EditorWindowTest, FramesFollowTheTimerWhileAudioRunsAndStopAfterTheFortySilentBlocks) {
    constexpr int kBlock = 512;
    constexpr int kSilentBlocksBeforeIdle = 40;
    plugin->dispatch(vst::effMainsChanged, 0, 0);
    // "Init Clean": nothing in it sets off a dive.
    plugin->dispatch(vst::effSetProgram, 0, 23);
    plugin->dispatch(vst::effSetBlockSize, 0, kBlock);
    plugin->dispatch(vst::effMainsChanged, 0, 1);
    ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, x->parent()), 1);
    ASSERT_TRUE(x->watchChild()) << "the server has no DAMAGE extension";
    ASSERT_EQ(firstFrames(), 1);
    idleFor(100ms);
    ASSERT_EQ(frames(), 0) << "an instance that has not played yet is idle";

    std::vector<float> left(kBlock), right(kBlock), outL(kBlock), outR(kBlock);
    float* in[] = {left.data(), right.data()};
    float* out[] = {outL.data(), outR.data()};
    double phase = 0.0;
    // One block, then one idle round; the block's output peak.
    const auto feed = [&](float level) {
        for (int i = 0; i < kBlock; ++i) {
            left[static_cast<std::size_t>(i)] = right[static_cast<std::size_t>(i)] =
                level * static_cast<float>(std::sin(phase));
            phase += 2.0 * 3.141592653589793 * 220.0 / 44100.0;
        }
        plugin->process(in, out, kBlock);
        float peak = 0.0f;
        for (int i = 0; i < kBlock; ++i)
            peak = std::max({peak, std::fabs(outL[static_cast<std::size_t>(i)]),
                             std::fabs(outR[static_cast<std::size_t>(i)])});
        plugin->dispatch(vst::effEditIdle);
        std::this_thread::sleep_for(10ms);
        return peak;
    };
    const auto since = [](std::chrono::steady_clock::time_point start) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
            .count();
    };
    // While it plays only the analysis views move: the scope, the read-outs, the meters.
    constexpr long long kScopeArea = 702LL * 106;
    const auto expectRunning = [this](long long ms) {
        const long long drawn = x->drawnArea();
        EXPECT_LE(drawn, (ms / 25 + 1) * kFullFrame / 4)
            << "never faster than the 25 ms timer, and only the views that move";
        // How many depends on how fast this machine paints (a sanitizer build under load may
        // take longer than a tick per frame), so only a few are required.
        EXPECT_GE(drawn, 3 * kScopeArea) << "frames keep arriving while the instance plays";
    };

    {
        SCOPED_TRACE("sine playing");
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < 40; ++b)
            feed(0.5f);
        expectRunning(since(start));
    }
    {
        SCOPED_TRACE("silence, before the idle count is reached");
        const auto start = std::chrono::steady_clock::now();
        // The filters ring on for a few blocks after the input stops; a block counts as silent
        // once its output is, too (the instance holds it to a millionth).
        int tail = 0;
        while (feed(0.0f) >= 0.000001f)
            ASSERT_LT(++tail, 1000) << "the output never falls silent";
        for (int b = 2; b < kSilentBlocksBeforeIdle; ++b)
            feed(0.0f);
        expectRunning(since(start));
    }

    // The 40th silent block, then the host only idles.
    feed(0.0f);
    idleFor(300ms);
    EXPECT_LE(x->drawnArea(), kFullFrame / 4)
        << "at most one final frame once the instance is idle";
    idleFor(300ms);
    EXPECT_EQ(x->drawnArea(), 0) << "and none after it";
}

TEST_F(EditorWindowTest, CloseTwiceAndReopen) {
    ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, x->parent()), 1);
    idleFor(50ms);
    EXPECT_EQ(plugin->dispatch(vst::effEditClose), 1);
    EXPECT_EQ(x->childCount(), 0);
    EXPECT_EQ(plugin->dispatch(vst::effEditClose), 1);
    idleFor(30ms); // idle while closed does nothing
    ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, x->parent()), 1);
    EXPECT_EQ(x->childCount(), 1);
    idleFor(50ms);
    EXPECT_EQ(shownPixel(100, 100), viewtest::editorBackgroundRgb(100, 100, kWidth, kHeight))
        << "a reopened editor draws again";
}

TEST_F(EditorWindowTest, TheHostDestroyingTheParentFirstIsHarmless) {
    struct Case {
        const char* name;
        bool idleBeforeClose;
    };
    for (const Case c : {Case{"idle then close", true}, Case{"close at once", false}}) {
        SCOPED_TRACE(c.name);
        x->createParent(kWidth, kHeight);
        ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, x->parent()), 1);
        idleFor(50ms);
        x->destroyParent();
        if (c.idleBeforeClose) {
            idleFor(50ms);
            // The window is gone, so the editor counts as closed and may open again.
        }
        EXPECT_EQ(plugin->dispatch(vst::effEditClose), 1);
        EXPECT_EQ(plugin->dispatch(vst::effEditClose), 1);
        idleFor(20ms);
    }
    x->createParent(kWidth, kHeight);
    EXPECT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, x->parent()), 1);
    idleFor(50ms);
    EXPECT_EQ(shownPixel(100, 100), viewtest::editorBackgroundRgb(100, 100, kWidth, kHeight));
}

TEST_F(EditorWindowTest, ADestroyedParentIsNoticedOnIdleAndAllowsANewOpen) {
    ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, x->parent()), 1);
    x->destroyParent();
    idleFor(50ms);
    x->createParent(kWidth, kHeight);
    EXPECT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, x->parent()), 1)
        << "the editor must have let go of the window the host destroyed";
}

TEST_F(EditorWindowTest, AParentThatIsNoWindowFailsTheOpen) {
    x->destroyParent();
    void* stale = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x7FFFFF0));
    EXPECT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, stale), 0);
    x->createParent(kWidth, kHeight);
    EXPECT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, x->parent()), 1);
}

TEST_F(EditorWindowTest, ClosingTheInstanceWithTheEditorOpenTakesTheWindowAlong) {
    ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, x->parent()), 1);
    idleFor(50ms);
    plugin->close();
    EXPECT_EQ(x->childCount(), 0);
}

TEST_F(EditorWindowTest, OtherConnectionsKeepTheirErrorHandler) {
    ASSERT_TRUE(x->ownErrorHandlerInstalled());
    ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, x->parent()), 1);
    const int before = x->errorsSeen();
    x->provokeError(); // on the host's connection, while the editor's handler is installed
    EXPECT_EQ(x->errorsSeen(), before + 1) << "the host's errors reach the host's handler";
    plugin->dispatch(vst::effEditClose);
    EXPECT_TRUE(x->ownErrorHandlerInstalled()) << "closing puts the host's handler back";
}

TEST_F(EditorWindowTest, TheXServerGoingAwayEndsTheWindowNotTheHost) {
    // A server of its own to end; the shared one serves the rest of the run.
    x.reset();
    const std::string why = test::startOwnXServer();
    if (!why.empty()) GTEST_SKIP() << "no X server of the test's own: " << why;
    x = std::make_unique<test::XTestHost>();
    ASSERT_TRUE(x->connected());
    x->createParent(kWidth, kHeight);
    ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, x->parent()), 1);
    idleFor(50ms);
    ASSERT_TRUE(x->stopServer());
    idleFor(50ms); // the editor's connection breaks here
    EXPECT_EQ(plugin->dispatch(vst::effEditClose), 1);
    EXPECT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, x->parent()), 0) << "no server, no window";

    // A new server: the same instance opens its editor again.
    x.reset();
    ASSERT_EQ(test::ensureXServer(), "");
    x = std::make_unique<test::XTestHost>();
    x->createParent(kWidth, kHeight);
    EXPECT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, x->parent()), 1);
    idleFor(50ms);
    EXPECT_EQ(shownPixel(100, 100), viewtest::editorBackgroundRgb(100, 100, kWidth, kHeight));
}

} // namespace
} // namespace tavren
