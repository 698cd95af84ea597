// What one FEEDBACK press leaves in the user's feedback folder: the JSON report, the screenshot
// and the log row, read back from disk, and the message that tells the user about them.
#include "feedback/feedback_capture.h"
#include "feedback/state_json.h"
#include "platform/paths.h"
#include "plugin/plugin_instance.h"
#include "tests/support/temp_folder.h"
#include "vst/aeffect.h"
#include "vst_shell/effect_record.h"
#include "vst_shell/vst_effect.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace tavren {
namespace {

using test::fileExists;
using test::readFile;

// Host callback that answers 0 to whatever the effect asks and touches none of its arguments, so
// the tests need no real host.
vst::intptr silentHost(vst::AEffect*, std::int32_t, std::int32_t, vst::intptr, void*, float) {
    return 0;
}

// Builds the value byte by byte, so the result does not depend on the machine's byte order: 0D 00
// 00 00 gives 13. Going through unsigned char keeps bytes from 0x80 up from being sign-extended
// into the higher bits. The index is not checked, so at + 3 must lie inside the string.
std::uint32_t le32(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

std::uint16_t le16(const std::string& bytes, std::size_t at) {
    // The shift works on promoted ints, hence the cast back to 16 bits.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Text files are written with the system's line ends; the checks read them with line feeds.
std::string textFile(const std::string& path) {
    std::string text = readFile(path);
#ifdef _WIN32
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A carriage return is dropped just before a line feed; a lone one stays, so "a\r\nb\rc"
        // becomes "a\nb\rc" and a stray one still shows in a comparison.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out.push_back(text[i]);
    }
    return out;
#else
    return text;
#endif
}

class FeedbackCaptureTest : public ::testing::Test {
protected:
    // Declaration order matters: the folders and the home variable are set up before the effect is
    // built, and they outlive the destructor body that closes it.
    test::ConfigHome config;
    test::TempFolder home;
    // Developer mode follows the home folder's workspace: a fresh home has none.
#ifdef _WIN32
    test::ScopedVariable homeVariable{"USERPROFILE", home.path()};
#else
    test::ScopedVariable homeVariable{"HOME", home.path()};
#endif
    // Just the record is kept from the new object; the fixture never deletes it and ends it
    // through effClose instead. instance is borrowed from the same effect and must not be used
    // after that.
    vst::AEffect* effect = (new VstEffect(&silentHost))->record();
    PluginInstance* instance = &liveEffect(effect)->instance();

    ~FeedbackCaptureTest() override {
        effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
    }

    // 2026-12-07 07:14:20 local time, whatever the zone.
    static std::time_t pressTime() {
        std::tm local{};
        // struct tm counts years from 1900 and months from 0, so 11 is December.
        local.tm_year = 2026 - 1900;
        local.tm_mon = 11;
        local.tm_mday = 7;
        local.tm_hour = 7;
        local.tm_min = 14;
        local.tm_sec = 20;
        // A negative value lets mktime work out whether daylight saving applies; a fixed guess
        // could move the hour in some zones.
        local.tm_isdst = -1;
        return std::mktime(&local);
    }
    // Tied to pressTime() and to the reporter name in press(): 2026-12-07 07:14:20 becomes
    // 20261207_071420. Change one and the others must follow.
    static constexpr const char* kId = "TavrenGrind_20261207_071420";

    // Captures with a fixed name, version and time but the live state of the instance, so repeated
    // presses in one test share one id. A null frame stands for a press with no picture; otherwise
    // the caller keeps the layer alive during the call.
    FeedbackPress press(const gfx::Layer* frame) {
        FeedbackInputs inputs;
        inputs.reporter = {"TavrenGrind", "1.0.0"};
        inputs.stateJson = buildStateJson(instance->editorHost().stateSummary());
        inputs.hostLabel = "VST2 Host";
        inputs.now = pressTime();
        inputs.frame = frame;
        return captureFeedback(inputs);
    }

    // The feedback folder is under the per-user folder as the shell reports it: on Windows that
    // is the system's (under Wine the prefix's, whatever APPDATA says), so it is emptied first.
    FeedbackCaptureTest() {
        // The members are already built when this body runs, so feedbackRoot() can use config.
        // Rows left by an earlier test would break the checks that compare the whole log.
        std::filesystem::remove_all(feedbackRoot());
    }
    std::string feedbackRoot() const {
#ifdef _WIN32
        return platform::joinPath(platform::joinPath(platform::shellRoamingFolder(), "TavrenAudio"),
                                  "Feedback");
#else
        return config.file("TavrenAudio/Feedback");
#endif
    }
    std::string feedback(const std::string& name) const {
        std::string path = feedbackRoot() + "/" + name;
#ifdef _WIN32
        // The path is compared as text with the reportPath of the result, so mixed separators
        // would fail even when both name the same file.
        for (char& c : path)
            if (c == '/') c = '\\';
#endif
        return path;
    }
    std::string reportFile() const {
        return feedback(std::string("reports/") + kId + ".json");
    }
    std::string bitmapFile() const {
        return feedback(std::string("screenshots/") + kId + ".bmp");
    }
    // Has to be called before press() for the capture to find the log.
    void writeShieldLog(const std::string& text) const {
        std::filesystem::create_directories(config.file("TavrenAudio/CrashReports"));
        test::writeFile(config.file("TavrenAudio/CrashReports/host_shield_log.txt"), text);
    }

    // A frame whose every pixel differs from its neighbours, so a row or channel out of place
    // shows.
    static gfx::Layer frame(int width, int height) {
        gfx::Layer layer;
        layer.create(width, height);
        std::uint8_t* rows = layer.data();
        for (int y = 0; y < height; ++y) {
            // Rows are stepped in bytes by the stride, which need not equal width * 4, and only
            // then viewed as 32-bit pixels.
            auto* row = reinterpret_cast<std::uint32_t*>(rows + y * layer.stride());
            for (int x = 0; x < width; ++x)
                row[x] = 0xFF000000u | static_cast<std::uint32_t>(x * 7 + y) << 16 |
                         static_cast<std::uint32_t>(y * 11 + x * 3) << 8 |
                         static_cast<std::uint32_t>(x * y + 5);
        }
        layer.markDirty();
        return layer;
    }
};

TEST_F(FeedbackCaptureTest, ReportIsJsonWithEveryMemberInOrder) {
    const FeedbackPress result = press(nullptr);
    ASSERT_TRUE(fileExists(reportFile()));
    // ordered_json keeps the members in file order; plain json sorts them by name and would hide a
    // wrong order.
    const auto report = nlohmann::ordered_json::parse(textFile(reportFile()));
    std::vector<std::string> keys;
    for (const auto& item : report.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "timestamp", "plugin", "version", "category", "host",
                                        "message", "screenshot", "host_shield_log", "state"}));
    EXPECT_EQ(report["id"], kId);
    EXPECT_EQ(report["timestamp"], "2026-12-07 07:14:20");
    EXPECT_EQ(report["plugin"], "TavrenGrind");
    EXPECT_EQ(report["version"], "1.0.0");
    EXPECT_EQ(report["category"], "BUG REPORT");
    EXPECT_EQ(report["host"], "VST2 Host");
    EXPECT_EQ(report["message"], "Diagnostics snapshot captured from in-plugin FEEDBACK button");
    // No shield log was written before this press, so the fallback text is expected.
    EXPECT_EQ(report["host_shield_log"], "None (Zero Faults)");
    EXPECT_EQ(report["state"]["preset"], "Tavren Heavy Rock Dive");
    // Compared as a double, so the state has to hold the short decimal: 0.68f written out at
    // double precision would read back as about 0.68000000715 and fail.
    EXPECT_EQ(report["state"]["p0"], 0.68);
    EXPECT_NE(result.summary.find("- **Host Shield Log**: `None (Zero Faults)`\n"),
              std::string::npos);
    EXPECT_EQ(result.facts.reportPath, reportFile());
}

TEST_F(FeedbackCaptureTest, NoFrameMeansNoScreenshotAndTheMessageSaysSo) {
    const FeedbackPress result = press(nullptr);
    const auto report = nlohmann::json::parse(textFile(reportFile()));
    EXPECT_EQ(report["screenshot"], "None");
    EXPECT_FALSE(fileExists(bitmapFile()));
    // The whole file is compared, which also pins that a new log starts with the row itself,
    // without a heading.
    EXPECT_EQ(
        textFile(feedback("FEEDBACK_LOG.md")),
        "| 2026-12-07 07:14:20 | **TavrenGrind** v1.0.0 | `BUG REPORT` | Diagnostics "
        "snapshot captured | None | [View JSON](reports/TavrenGrind_20261207_071420.json) |\n");
    EXPECT_FALSE(result.outcome.screenshotSaved);
    EXPECT_NE(result.message.find("✗ Screenshot could not be saved\n"), std::string::npos);
    EXPECT_EQ(result.message.find("UI screenshot captured"), std::string::npos);
    EXPECT_NE(result.message.find("✓ Full plugin state & telemetry captured!\n"),
              std::string::npos);
}

TEST_F(FeedbackCaptureTest, ScreenshotHoldsTheFramesPixelsBottomUp) {
    // 13 pixels: 39 bytes a row, padded to 40.
    const gfx::Layer picture = frame(13, 6);
    const FeedbackPress result = press(&picture);
    EXPECT_TRUE(result.outcome.screenshotSaved);
    const auto report = nlohmann::json::parse(textFile(reportFile()));
    EXPECT_EQ(report["screenshot"], std::string("screenshots/") + kId + ".bmp");
    EXPECT_NE(textFile(feedback("FEEDBACK_LOG.md"))
                  .find(" | [screenshots/TavrenGrind_20261207_071420.bmp](screenshots/"
                        "TavrenGrind_20261207_071420.bmp) | "),
              std::string::npos);

    const std::string bmp = readFile(bitmapFile());
    const std::uint32_t rowBytes = 40;
    // 54 is the 14-byte file header plus the 40-byte info header, so the file has 54 + 240 = 294
    // bytes. This is an ASSERT because the reads below index the string unchecked.
    ASSERT_EQ(bmp.size(), 54u + rowBytes * 6);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(le32(bmp, 2), 54u + rowBytes * 6);
    EXPECT_EQ(le32(bmp, 6), 0u);
    EXPECT_EQ(le32(bmp, 10), 54u);
    EXPECT_EQ(le32(bmp, 14), 40u);
    EXPECT_EQ(le32(bmp, 18), 13u);
    // A positive height is what marks a BMP as stored bottom-up; a top-down one has a negative
    // height.
    EXPECT_EQ(le32(bmp, 22), 6u);
    EXPECT_EQ(le16(bmp, 26), 1u);
    EXPECT_EQ(le16(bmp, 28), 24u);
    EXPECT_EQ(le32(bmp, 30), 0u);
    EXPECT_EQ(le32(bmp, 34), rowBytes * 6);
    for (std::size_t at = 38; at < 54; at += 4)
        EXPECT_EQ(le32(bmp, at), 0u) << at;
    for (int y = 0; y < 6; ++y) {
        // The top picture row is last in the file: y = 0 starts at 54 + 5 * 40 = 254, y = 5 at 54.
        const std::size_t row = 54 + static_cast<std::size_t>(5 - y) * rowBytes;
        for (int x = 0; x < 13; ++x) {
            const std::uint32_t p = picture.pixel(x, y);
            const std::size_t at = row + static_cast<std::size_t>(x) * 3;
            // BMP stores blue, green, red, so the lowest byte of the 0xAARRGGBB pixel comes first.
            ASSERT_EQ(static_cast<unsigned char>(bmp[at]), p & 0xFF) << x << "," << y;
            ASSERT_EQ(static_cast<unsigned char>(bmp[at + 1]), (p >> 8) & 0xFF) << x << "," << y;
            ASSERT_EQ(static_cast<unsigned char>(bmp[at + 2]), (p >> 16) & 0xFF) << x << "," << y;
        }
        EXPECT_EQ(bmp[row + 39], 0) << "padding of row " << y;
    }
}

TEST_F(FeedbackCaptureTest, AScreenshotFolderThatCannotBeMadeIsReportedAsAFailure) {
    // A file where the folder should be: the picture cannot be written, whoever runs the test.
    std::filesystem::create_directories(feedbackRoot());
    test::writeFile(feedback("screenshots"), "not a folder");
    const gfx::Layer picture = frame(8, 8);
    const FeedbackPress result = press(&picture);
    EXPECT_FALSE(result.outcome.screenshotSaved);
    EXPECT_TRUE(result.outcome.reportSaved);
    // A frame was given, yet the member says None: it follows what was saved, not what was passed
    // in.
    EXPECT_EQ(nlohmann::json::parse(textFile(reportFile()))["screenshot"], "None");
    EXPECT_NE(result.message.find("✗ Screenshot could not be saved\n"), std::string::npos);
}

TEST_F(FeedbackCaptureTest, LongShieldLogGivesItsTailToReportAndSummary) {
    std::string log;
    // The running number makes stretches of the log differ, so a tail cut at the wrong place does
    // not match by chance.
    for (int i = 0; log.size() < 5000; ++i)
        log += "fault " + std::to_string(i) + " at ProcessReplacing;";
    // Cut to exactly 5000 bytes, so the report's 1200-byte tail starts at 3800 and the summary's
    // 240-byte tail at 4760.
    log.resize(5000);
    writeShieldLog(log);
    const FeedbackPress result = press(nullptr);
    const auto report = nlohmann::json::parse(textFile(reportFile()));
    EXPECT_EQ(report["host_shield_log"], log.substr(5000 - 1200));
    EXPECT_NE(result.summary.find("- **Host Shield Log**: `" + log.substr(5000 - 240) + "`\n"),
              std::string::npos);
}

TEST_F(FeedbackCaptureTest, AwkwardProgramNameAndLogStillGiveValidJson) {
    // \xE9 on its own is not valid UTF-8, which JSON text requires. The array is writable because
    // the dispatcher takes a non-const pointer.
    char name[] = "Q\"uo\\te\tT\xE9";
    effect->dispatcher(effect, vst::effSetProgramName, 0, 0, name, 0.0f);
    writeShieldLog("line one\r\nquote \" backslash \\ tab\t byte \xFF end\n");
    press(nullptr);
    const auto report = nlohmann::json::parse(textFile(reportFile()));
    // The quote and backslash survive the round trip, the tab becomes two spaces and the stray
    // byte is dropped. The log below is treated alike, and its \r\n comes back as \n.
    EXPECT_EQ(report["state"]["preset"], "Q\"uo\\te  T");
    EXPECT_EQ(report["host_shield_log"], "line one\nquote \" backslash \\ tab   byte  end\n");
}

TEST_F(FeedbackCaptureTest, TwoPressesInOneSecondReplaceTheReportAndAddTwoRows) {
    const gfx::Layer wide = frame(20, 4);
    press(&wide);
    const gfx::Layer narrow = frame(4, 3);
    press(&narrow);
    // Offset 18 holds the width: 4 instead of 20 shows that the second picture took the place of
    // the first.
    EXPECT_EQ(le32(readFile(bitmapFile()), 18), 4u);
    const std::string rows = textFile(feedback("FEEDBACK_LOG.md"));
    const std::string row = rows.substr(0, rows.find('\n') + 1);
    // Both presses share time and id, so the rows are identical and the log must be exactly one
    // row twice.
    EXPECT_EQ(rows, row + row);
    // A second report appended to the first would leave two JSON values in the file, which parse()
    // rejects by throwing.
    EXPECT_NO_THROW(nlohmann::json::parse(textFile(reportFile())));
}

#ifdef _WIN32
TEST_F(FeedbackCaptureTest, TextFilesHaveWindowsLineEnds) {
    press(nullptr);
    for (const std::string& path : {reportFile(), feedback("FEEDBACK_LOG.md")}) {
        // Read raw on purpose: textFile() would strip the very carriage returns this test looks
        // for.
        const std::string text = readFile(path);
        ASSERT_FALSE(text.empty()) << path;
        std::size_t lineFeeds = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\n') continue;
            ++lineFeeds;
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << path << " at " << i;
        }
        // Without this, a file with no line end at all would pass the loop unchecked.
        EXPECT_GT(lineFeeds, 0u) << path;
    }
}
#endif

} // namespace
} // namespace tavren
