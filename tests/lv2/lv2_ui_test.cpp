// The editor UI on a real X server, in a parent window of a small host of the test's own that
// connects it to the plug-in as an LV2 host does (tests/lv2/lv2_ui_host.h), with real pointer
// input (XTEST) at the places the layout table gives.
#include "editor/editor_layout.h"
#include "editor/frame_views.h"
#include "plugin/programs.h"
#include "plugin/state_chunk.h"
#include "tests/editor/x_test_host.h"
#include "tests/lv2/lv2_ui_host.h"
#include "tests/shield/log_entries.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace tavren {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr float kNoAudio = -1.0f; // the host does not run the plug-in at all

// A parameter without a knob of its own yields the table's first knob, so callers should pass one
// that is in the table.
const layout::KnobSpec& knobOf(int param) {
    for (const layout::KnobSpec& knob : layout::knobTable)
        if (knob.param == param) return knob;
    return layout::knobTable[0];
}

// Holds a fresh configuration folder, an X connection with a parent window, and a host with its UI
// open in that window. Tests change something through the pointer or the host, let rounds pass so
// that plug-in and UI can react, then compare pixels, recorded writes or files on disk.
class Lv2UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = test::ensureXServer();
        // TearDown runs after a skip as well; the pointers are still null then, and resetting them
        // does nothing.
        if (!why.empty()) GTEST_SKIP() << "no X server for the window tests: " << why;
        x = std::make_unique<test::XTestHost>();
        ASSERT_TRUE(x->connected());
        x->createParent(1140, 680);
        host = std::make_unique<test::Lv2UiHost>(TAVREN_LV2_PLUGIN, TAVREN_LV2_UI);
        ASSERT_TRUE(host->error().empty()) << host->error();
        ASSERT_TRUE(host->openUi(x->parent()));
        ASSERT_TRUE(x->watchChild());
        // Host rounds are handed in as a callback, so the UI keeps getting idle calls while its
        // first drawing is awaited.
        ASSERT_GT(x->firstDrawing([this] { rounds(1, 0.0f); }), 0);
        // Tests count writes and touches from zero. The size requests are kept, because the zoom
        // test also checks the one made at opening.
        host->writes.clear();
        host->touches.clear();
    }
    void TearDown() override {
        // The host closes the UI while the X connection and the parent window still exist.
        host.reset();
        x.reset();
    }

    // Host rounds: a run of the plug-in with a sine of the level (unless kNoAudio), then the
    // UI's idle call, as a host's audio and UI threads take turns.
    void rounds(int count, float level) {
        for (int i = 0; i < count; ++i) {
            // A level of 0 still runs the plug-in, on silence, so messages and feeds keep flowing;
            // a negative level leaves the run out and the UI gets just its idle call.
            if (level >= 0.0f) host->run(level);
            EXPECT_EQ(host->idle(), 0);
            std::this_thread::sleep_for(5ms);
        }
    }
    std::vector<std::uint32_t> pixels(const layout::Rect& r) {
        return x->childPixels(r.left, r.top, r.width(), r.height());
    }
    std::vector<std::uint32_t> knobPixels(int param) {
        const layout::KnobSpec& k = knobOf(param);
        const int half = static_cast<int>(k.radius);
        // The square has an odd side, so the knob's centre is its middle pixel: a radius of 20.5
        // gives a half of 20 and 41 by 41 pixels.
        return x->childPixels(static_cast<int>(k.x) - half, static_cast<int>(k.y) - half,
                              2 * half + 1, 2 * half + 1);
    }
    void click(const layout::Rect& r) {
        x->movePointer((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        x->button(1, true);
        // Rounds after the press and after the release let the UI handle each by itself. They also
        // run the plug-in, which delivers the messages the click caused.
        rounds(4, 0.0f);
        x->button(1, false);
        rounds(4, 0.0f);
    }

    test::ConfigHome home; // before the UI, so that its crash vault starts empty
    std::unique_ptr<test::XTestHost> x;
    std::unique_ptr<test::Lv2UiHost> host;
};

TEST_F(Lv2UiTest, AKnobDragReachesThePluginAsWritesOfItsControlPortInsideATouch) {
    // The drag starts from a known value. Set by the host, it does not count among the UI's
    // writes.
    host->setControl(Drive, 20.0f);
    rounds(4, 0.0f);
    const layout::KnobSpec& knob = knobOf(Drive);
    const int kx = static_cast<int>(knob.x);
    const int ky = static_cast<int>(knob.y);
    x->movePointer(kx, ky);
    x->button(1, true);
    rounds(4, 0.0f);
    for (int step = 1; step <= 4; ++step) {
        x->movePointer(kx, ky - 20 * step);
        // Rounds after each step let the UI take every move separately, which the count of four
        // writes below depends on.
        rounds(4, 0.0f);
    }
    x->button(1, false);
    rounds(4, 0.0f);

    ASSERT_EQ(host->writes.size(), 4u) << "one write per move";
    for (const test::Lv2UiHost::PortWrite& write : host->writes)
        EXPECT_EQ(write.port, static_cast<std::uint32_t>(Drive));
    // Four steps of 20 pixels make 80, and the value rises by 50, which is 0.625 for each pixel:
    // 20 + 80 * 0.625 = 70.
    EXPECT_NEAR(host->writes.back().value, 70.0f, 1e-3f) << "80 units up from 20 percent";
    EXPECT_EQ(host->control(Drive), host->writes.back().value) << "the plug-in's port holds it";
    ASSERT_EQ(host->touches.size(), 2u);
    EXPECT_EQ(host->touches.front().port, static_cast<std::uint32_t>(Drive));
    EXPECT_TRUE(host->touches.front().grabbed);
    EXPECT_FALSE(host->touches.back().grabbed);

    // The release keeps the state in the crash vault, as the value the plug-in runs on.
    std::ifstream file(fs::path(home.path()) / "TavrenAudio" / "CrashVault" /
                       "TavrenGrind_session.chnk");
    std::ostringstream text;
    text << file.rdbuf();
    ParamValues kept{};
    int program = -1;
    ASSERT_TRUE(applyChunk(text.str().data(), text.str().size(), 30, program, kept));
    // The chunk holds normalised values and the port display units, so the port's value is
    // converted before the two are compared.
    EXPECT_FLOAT_EQ(kept[Drive].load(), lv2::portToNormalised(Drive, host->control(Drive)));
}

TEST_F(Lv2UiTest, TheScopeMovesWhileAudioRunsAndStandsWhenTheHostStopsRunning) {
    const layout::Rect scope = viewCell(scopeView);
    rounds(20, 0.6f);
    const std::vector<std::uint32_t> playing = pixels(scope);
    // The input sine continues where the last round left it, so the second picture comes from a
    // later stretch of the signal.
    rounds(20, 0.6f);
    const std::vector<std::uint32_t> later = pixels(scope);
    EXPECT_NE(later, playing) << "new feeds, new traces";
    // The first 20 rounds without audio let any drawing still due finish; the comparison then
    // covers the 20 after them.
    rounds(20, kNoAudio);
    const std::vector<std::uint32_t> stopped = pixels(scope);
    rounds(20, kNoAudio);
    EXPECT_EQ(pixels(scope), stopped) << "no feed, nothing to draw";
}

TEST_F(Lv2UiTest, TheEditorFollowsAControlPortTheHostChanges) {
    rounds(4, kNoAudio);
    const float before = host->control(Drive);
    const std::vector<std::uint32_t> shown = knobPixels(Drive);
    // The plug-in is not run in this test, so the knob can learn of the change just from the port
    // event setControl sends.
    host->setControl(Drive, 95.0f);
    rounds(6, kNoAudio);
    EXPECT_NE(knobPixels(Drive), shown);
    host->setControl(Drive, before);
    rounds(6, kNoAudio);
    EXPECT_EQ(knobPixels(Drive), shown);
    EXPECT_TRUE(host->writes.empty()) << "following the host writes nothing back";
}

TEST_F(Lv2UiTest, TheNextProgramWritesEveryValueAndTheStateKeepsItsNumber) {
    EXPECT_EQ(host->savedProgram(), 0);
    click(layout::presetNextRect);
    const std::vector<ProgramRecord> programs = buildFactoryPrograms();
    // One write for each parameter, in index order, with no extra or repeated ones; the loop
    // relies on this to match position and port.
    ASSERT_EQ(host->writes.size(), static_cast<std::size_t>(kParamCount));
    for (int i = 0; i < kParamCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(host->writes[static_cast<std::size_t>(i)].port, static_cast<std::uint32_t>(i));
        // Programs count from 0, so entry 1 is the one after the program the state held at the
        // start. Its normalised values are converted to port units, which the UI writes.
        EXPECT_EQ(host->writes[static_cast<std::size_t>(i)].value,
                  lv2::normalisedToPort(i, programs[1].values[static_cast<std::size_t>(i)]));
    }
    // The number travels as a message and not as a port write, so it needs a run of the plug-in
    // after the click; the rounds inside click provide it.
    EXPECT_EQ(host->savedProgram(), 1) << "the program's number reached the plug-in";
}

TEST_F(Lv2UiTest, TheZoomAsksTheHostForEachNewSize) {
    ASSERT_EQ(host->sizeRequests, (std::vector<int>{1140, 680})) << "the size at opening";
    const layout::HeaderLamp& zoom = layout::headerLamps[layout::lampZoom];
    const int lampX = static_cast<int>(zoom.centreX);
    const int lampY = static_cast<int>(layout::kLampCentreY);
    // The rectangle is built so that click's integer midpoint is the lamp's centre: for 500, (499
    // + 502) / 2 is 500.
    click({lampX - 1, lampY - 1, lampX + 2, lampY + 2});
    // Requests pile up in pairs, so the opening size stays in front. The new one is 80 percent of
    // it: 1140 * 0.8 = 912 and 680 * 0.8 = 544.
    EXPECT_EQ(host->sizeRequests, (std::vector<int>{1140, 680, 912, 544}));
}

TEST_F(Lv2UiTest, FeedbackNamesTheLv2HostAndReportsThePluginsState) {
    test::TempFolder userHome;
    // HOME points to an empty folder until the test ends, so the click does not depend on the
    // user's real home.
    const test::ScopedVariable noWorkspace{"HOME", userHome.path()};
    rounds(10, 0.2f); // the feed brings the plug-in's sample rate
    click(layout::feedbackRect);
    const fs::path reports = fs::path(home.path()) / "TavrenAudio" / "Feedback" / "reports";
    ASSERT_TRUE(fs::exists(reports));
    std::vector<fs::path> written;
    for (const auto& entry : fs::directory_iterator(reports))
        written.push_back(entry.path());
    ASSERT_EQ(written.size(), 1u);
    std::ifstream file(written[0]);
    std::ostringstream text;
    text << file.rdbuf();
    // Both searches match the text exactly, spacing included: the host entry has a space after its
    // colon, the sample rate has none.
    EXPECT_NE(text.str().find("\"host\": \"LV2 Host\""), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\"sampleRate\":48000"), std::string::npos) << text.str();
}

TEST_F(Lv2UiTest, ABufferPointingNowhereFaultsThatOneEventAndTheEditorGoesOn) {
    rounds(4, kNoAudio);
    const std::vector<std::uint32_t> shown = knobPixels(Drive);
    // Port, size and format are those of an ordinary control event, so the pointer alone is wrong.
    // Address 16 lies in the unmapped lowest page, and reading it raises a real access fault.
    host->portEventAsGiven(Drive, sizeof(float), 0,
                           reinterpret_cast<const void*>(std::uintptr_t{16}));
    // The log is read without any rounds in between, as the entry must be on disk when port_event
    // returns.
    const test::FaultLog log = test::readFaultLog(home.path());
    ASSERT_TRUE(log.whole) << log.garbage;
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].component, "UiPortEvent");
    EXPECT_EQ(log.entries[0].exception, "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)");

    host->setControl(Drive, 95.0f);
    rounds(6, kNoAudio);
    EXPECT_NE(knobPixels(Drive), shown) << "the next event is taken as ever";
}

} // namespace
} // namespace tavren
