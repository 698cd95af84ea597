// The plug-in's side of the editor UI's link, through the built library's lv2_descriptor: what it
// sends on the feed port, how often, into what room, and what it does with the editor's
// requests on its event port.
#include "lv2_shell/ui_messages.h"
#include "platform/library.h"
#include "plugin/programs.h"
#include "tests/lv2/lv2_ui_host.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>

#include <memory>

namespace tavren {
namespace {

// What the last run sent, read as the editor reads it.
struct Read {
    std::vector<lv2::PluginMessage> messages;
    std::unique_ptr<AnalysisFeed> feed = std::make_unique<AnalysisFeed>();
    lv2::FeedStatus status;
    int feeds = 0;
};

Read readAll(test::Lv2UiHost& host) {
    Read read;
    const lv2::MessageUrids urids = lv2::mapMessageUrids(host.map.feature);
    for (const std::vector<std::uint8_t>& atom : host.lastFeed) {
        read.messages.push_back(
            lv2::readPluginMessage({atom.data(), atom.size()}, urids, *read.feed, read.status));
        read.feeds += read.messages.back().feed ? 1 : 0;
    }
    return read;
}

class Lv2FeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<test::Lv2UiHost>(TAVREN_LV2_PLUGIN, TAVREN_LV2_UI);
        ASSERT_TRUE(host->error().empty()) << host->error();
    }
    std::unique_ptr<test::Lv2UiHost> host;
};

TEST_F(Lv2FeedTest, TheNamesAndAFeedComeFirstThenOneFeedPerEditorFrameOfAudio) {
    host->run(0.5f);
    const Read first = readAll(*host);
    ASSERT_EQ(first.messages.size(), 2u) << "the names and a feed in the first run";
    const std::vector<ProgramRecord> programs = buildFactoryPrograms();
    ASSERT_EQ(first.messages[0].names.size(), programs.size());
    for (std::size_t i = 0; i < programs.size(); ++i)
        EXPECT_EQ(first.messages[0].names[i], programs[i].name);
    EXPECT_EQ(first.feeds, 1);
    EXPECT_FLOAT_EQ(first.status.sampleRateHz, 48000.0f);
    EXPECT_EQ(first.status.program, 0);

    // 25 ms at 48 kHz is 1200 frames: with 256 per run, every fifth run sends the next feed.
    int feeds = 0;
    float loudest = 0.0f;
    for (int run = 0; run < 100; ++run) {
        host->run(0.5f);
        const Read read = readAll(*host);
        EXPECT_LE(read.messages.size(), 1u);
        feeds += read.feeds;
        if (read.feeds > 0) loudest = std::max(loudest, read.feed->peakInL.load());
    }
    EXPECT_EQ(feeds, 20);
    EXPECT_GT(loudest, 0.4f) << "the feed carries the engine's peaks";
}

TEST_F(Lv2FeedTest, APortWithoutRoomForAFeedStillGetsAnEmptySequenceAndLaterTheFeed) {
    host->feedCapacity = 256;
    host->run(0.5f);
    EXPECT_EQ(host->feedSequenceType, host->map.id(LV2_ATOM__Sequence));
    EXPECT_EQ(host->feedSequenceSize, sizeof(LV2_Atom_Sequence_Body));
    host->feedCapacity = 65536;
    host->run(0.5f);
    const Read read = readAll(*host);
    EXPECT_EQ(read.feeds, 1) << "what did not fit goes with the next run that has room";
    ASSERT_EQ(read.messages.size(), 2u);
    EXPECT_FALSE(read.messages[0].names.empty());
}

TEST_F(Lv2FeedTest, TheEditorsRequestsReachThePlugin) {
    struct Case {
        const char* name;
        lv2::EditorMessage message;
        int savedProgram;
    };
    const Case cases[] = {
        {"a chosen program is what the state keeps", {lv2::EditorRequest::ChooseProgram, 7}, 7},
        {"a program out of range changes nothing", {lv2::EditorRequest::ChooseProgram, 30}, 7},
        {"a negative one neither", {lv2::EditorRequest::ChooseProgram, -1}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host->sendAsEditor(c.message);
        host->run(0.0f);
        EXPECT_EQ(host->savedProgram(), c.savedProgram);
    }

    // SLAM DIVE: the dive shows in the next feed; a newly opened editor gets names and a feed at
    // once, whenever the last feed was.
    for (int run = 0; run < 8; ++run)
        host->run(0.3f);
    host->sendAsEditor({lv2::EditorRequest::SlamDive, 0});
    host->sendAsEditor({lv2::EditorRequest::EditorOpened, 0});
    host->run(0.3f);
    const Read read = readAll(*host);
    ASSERT_EQ(read.messages.size(), 2u);
    EXPECT_FALSE(read.messages[0].names.empty());
    EXPECT_EQ(read.feeds, 1);
    EXPECT_GT(read.feed->diveDepthShown.load(), 0.0f) << "the dive started in this very run";
    EXPECT_EQ(read.status.program, 7);
}

// A host hands the UI whatever its buffer holds: each message the plug-in sends, cut short at
// every length, is read within the bytes it has (the sanitizer build checks every read) and
// counts as a feed only when whole.
TEST_F(Lv2FeedTest, AMessageCutShortIsReadWithinItsBytesAndIsNoFeed) {
    host->run(0.5f);
    ASSERT_EQ(host->lastFeed.size(), 2u);
    const lv2::MessageUrids urids = lv2::mapMessageUrids(host->map.feature);
    for (const std::vector<std::uint8_t>& whole : host->lastFeed) {
        for (std::size_t length = 0; length < whole.size(); ++length) {
            const std::vector<std::uint8_t> cut(
                whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            AnalysisFeed feed;
            lv2::FeedStatus status;
            const lv2::PluginMessage read =
                lv2::readPluginMessage({cut.data(), cut.size()}, urids, feed, status);
            ASSERT_FALSE(read.feed) << length;
            ASSERT_TRUE(read.names.empty()) << length;
        }
    }
}

#if defined(TAVREN_LV2_HOOKS_PLUGIN)
// The fault-injection build of the plug-in: a fault in run leaves the feed port a whole sequence
// whose feed says the shield holds, and the editor's RESET ENGINE lets the engine run again.
TEST(Lv2FeedShieldTest, AFaultInRunShowsInTheFeedAndResetEngineClearsIt) {
    test::ConfigHome home; // the fault log goes here
    test::Lv2UiHost host(TAVREN_LV2_HOOKS_PLUGIN, TAVREN_LV2_UI);
    ASSERT_TRUE(host.error().empty()) << host.error();
    void* library = platform::openLibrary(TAVREN_LV2_HOOKS_PLUGIN);
    const auto arm = reinterpret_cast<void (*)(int, int, int)>(
        platform::findSymbol(library, "tavrenTestArmFault"));
    ASSERT_NE(arm, nullptr);
    constexpr int kEngineSite = 0;
    constexpr int kAccessViolation = 1;
    host.run(0.5f);
    EXPECT_FALSE(readAll(host).status.shieldTripped);

    arm(kEngineSite, kAccessViolation, 1);
    host.run(0.5f);
    {
        const Read read = readAll(host);
        EXPECT_EQ(host.feedSequenceType, host.map.id(LV2_ATOM__Sequence));
        ASSERT_EQ(read.feeds, 1) << "the trip is told at once";
        EXPECT_TRUE(read.status.shieldTripped);
    }
    host.sendAsEditor({lv2::EditorRequest::ResetEngine, 0});
    for (int run = 0; run < 5; ++run)
        host.run(0.5f);
    const Read read = readAll(host);
    ASSERT_EQ(read.feeds, 1);
    EXPECT_FALSE(read.status.shieldTripped);
    platform::closeLibrary(library);
}
#endif

} // namespace
} // namespace tavren
