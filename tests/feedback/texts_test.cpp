// The texts of one FEEDBACK press, as the user and the relay read them: the Markdown summary, the
// relay status line and the message box's text, which claims only what happened.
#include "feedback/feedback_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace tavren {
namespace {

// Compares the feedback texts character by character with expected strings, so any change of
// wording, order or line end shows up. The tests call the text functions directly with made-up
// facts, outcomes and paths, and no capture, clipboard or network is involved. Tables of cases
// cover the limits at which text is cut and the combinations that change a line. The status line
// is checked on its own and then passed into the message tests as a finished piece of text.
FeedbackFacts facts() {
    FeedbackFacts f;
    f.id = "TavrenGrind_20261207_071420";
    f.timestamp = "2026-12-07 07:14:20";
    f.pluginName = "TavrenGrind";
    f.pluginVersion = "1.0.0";
    f.hostLabel = "VST2 Host";
    f.reportPath = "/home/u/.config/TavrenAudio/Feedback/reports/TavrenGrind_20261207_071420.json";
    f.screenshotCell = "screenshots/TavrenGrind_20261207_071420.bmp";
    return f;
}

// Builds the expected summary around the two parts that vary. The values from facts() are written
// out again here, so a change there has to be made here as well.
std::string summaryWith(const std::string& logShown, const std::string& telemetry) {
    return "### Tavren Audio Diagnostic Report (`TavrenGrind_20261207_071420`)\n"
           "- **Plugin**: TavrenGrind v1.0.0\n"
           "- **Timestamp**: 2026-12-07 07:14:20\n"
           "- **Host**: VST2 Host\n"
           "- **Local Report File**: "
           "`/home/u/.config/TavrenAudio/Feedback/reports/TavrenGrind_20261207_071420.json`\n"
           "- **Host Shield Log**: `" +
           logShown +
           "`\n"
           "\n"
           "**Describe what happened:**\n"
           "(Write a brief note here)\n"
           "\n"
           "<details><summary>Telemetry State Snapshot</summary>\n"
           "\n"
           "```json\n" +
           telemetry +
           "\n"
           "```\n"
           "</details>\n";
}

TEST(FeedbackSummary, ShowsTheLogTailAndTheStateCutAtTheirLimits) {
    // 250 bytes in all: the last 240 are exactly the z's, so a single a in the result would mean
    // that the wrong end was kept.
    const std::string longLog = std::string(10, 'a') + std::string(240, 'z');
    // 1 + 1398 + 1 = 1400 bytes, the longest state shown whole; the next one is a byte longer and
    // gets cut.
    const std::string state1400 = "{" + std::string(1398, 'x') + "}";
    const std::string state1401 = "{" + std::string(1399, 'y') + "}";
    struct Case {
        const char* name;
        std::string log;
        std::string state;
        std::string logShown;
        std::string telemetry;
    };
    // The log keeps its end and the state keeps its beginning. Cutting the 1401-byte state loses
    // its closing brace, so the block is no longer complete JSON and the note points to the report
    // file, named after the report's id.
    const Case cases[] = {
        {"no log, short state", "None (Zero Faults)", "{\"p0\":1}", "None (Zero Faults)",
         "{\"p0\":1}"},
        {"log of 240 shown whole", std::string(240, 'q'), "{}", std::string(240, 'q'), "{}"},
        {"longer log: its last 240", longLog, "{}", std::string(240, 'z'), "{}"},
        {"state of 1400 whole", "None", state1400, "None", state1400},
        {"state of 1401 cut with a note", "None", state1401, "None",
         state1401.substr(0, 1400) + "\n... [Full JSON saved in TavrenGrind_20261207_071420.json]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(summaryText(facts(), c.log, c.state), summaryWith(c.logShown, c.telemetry))
            << c.name;
}

TEST(FeedbackStatusLine, NamesTheCooldownTheSendOrTheLocalSave) {
    struct Case {
        CooldownCheck cooldown;
        bool relayUrlEmpty;
        const char* line;
    };
    // An active cooldown wins over an empty relay URL, as the second case shows. Hours and minutes
    // are rounded down: 39600 seconds give 11h 0m, and 3599 give 0h 59m, with the last 59 seconds
    // dropped.
    const Case cases[] = {
        {{false, 39600},
         false,
         "• Remote Telemetry Cooldown: Active (1 ping / 12h per machine — next auto-send in 11h "
         "0m)\n"},
        {{false, 3599},
         true,
         "• Remote Telemetry Cooldown: Active (1 ping / 12h per machine — next auto-send in 0h "
         "59m)\n"},
        {{true, 0},
         false,
         "✓ Diagnostic ping sent privately to Tavren Audio Engineering (12h rate-limited).\n"},
        {{true, 0}, true, "• Diagnostics saved locally & ready to paste anywhere with Ctrl+V.\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(relayStatusLine(c.cooldown, c.relayUrlEmpty), c.line) << c.line;
}

// Ends with its own line feed, as relayStatusLine's results do; messageText puts the report ID
// straight after it.
constexpr const char* kStatus =
    "• Diagnostics saved locally & ready to paste anywhere with Ctrl+V.\n";

TEST(FeedbackMessage, EverythingCapturedGivesTheFullClaim) {
    // The flags stand, in order, for the report with state and telemetry, the screenshot, the
    // feedback log and the clipboard, as the failure cases in the next test show.
    const CaptureOutcome all{true, true, true, true};
    EXPECT_EQ(messageText(false, all, kStatus, "TavrenGrind_1", "SAVED"),
              "TAVREN AUDIO // DIAGNOSTICS & FEEDBACK SHIELD\n\n"
              "✓ Full plugin state, telemetry & UI screenshot captured!\n"
              "✓ Diagnostic summary COPIED TO CLIPBOARD (Ctrl+V ready)!\n"
              "• Diagnostics saved locally & ready to paste anywhere with Ctrl+V.\n"
              "• Report ID: TavrenGrind_1\n"
              "• Saved to:  SAVED\n\n"
              "Open your local Reports folder now?\n"
              "• [YES] : Open Local Reports Folder\n"
              "• [NO]  : Return to DAW");
    // The same outcome with the first argument true: the capture line, the clipboard line and the
    // question are worded differently, while the order of the lines and the two answers stay the
    // same.
    EXPECT_EQ(messageText(true, all, kStatus, "TavrenGrind_1", "SAVED"),
              "TAVREN AUDIO // DIAGNOSTICS & FEEDBACK SHIELD\n\n"
              "✓ Plugin state snapshot, telemetry & UI screenshot captured!\n"
              "✓ Diagnostic summary copied to your Clipboard (Ctrl+V ready)!\n"
              "• Diagnostics saved locally & ready to paste anywhere with Ctrl+V.\n"
              "• Report ID: TavrenGrind_1\n"
              "• Saved to:  SAVED\n\n"
              "Open local Reports folder & Dashboard now?\n"
              "• [YES] : Open Local Reports Folder\n"
              "• [NO]  : Return to DAW");
}

TEST(FeedbackMessage, AFailedCaptureIsNamedAndNotClaimed) {
    const std::string head = "TAVREN AUDIO // DIAGNOSTICS & FEEDBACK SHIELD\n\n";
    const std::string tail = std::string(kStatus) + "• Report ID: TavrenGrind_1\n";
    const std::string saved = "• Saved to:  SAVED\n";
    // The leading line feed makes the blank line before the question, whether the line above is
    // the saved path or the report ID. The text ends without a line feed.
    const std::string question = "\nOpen your local Reports folder now?\n"
                                 "• [YES] : Open Local Reports Folder\n"
                                 "• [NO]  : Return to DAW";
    const std::string copied = "✓ Diagnostic summary COPIED TO CLIPBOARD (Ctrl+V ready)!\n";
    struct Case {
        const char* name;
        CaptureOutcome outcome;
        std::string captures; // the lines between the head and the status line
        // Follows the report alone: in the second case the screenshot was saved, yet no path is
        // shown because the report it would name does not exist.
        bool savedLine;
    };
    // What succeeded shares one line, reworded to leave out the missing part, and each failure
    // then gets a line of its own. A written feedback log earns no line; it is mentioned when it
    // fails. With nothing captured, no success line remains.
    const Case cases[] = {
        {"no screenshot",
         {true, false, true, true},
         "✓ Full plugin state & telemetry captured!\n✗ Screenshot could not be saved\n" + copied,
         true},
        {"no report",
         {false, true, true, true},
         "✓ UI screenshot captured!\n✗ Plugin state & telemetry could not be saved\n" + copied,
         false},
        {"no clipboard",
         {true, true, true, false},
         "✓ Full plugin state, telemetry & UI screenshot captured!\n"
         "✗ Diagnostic summary could not be copied to the clipboard\n",
         true},
        {"nothing at all",
         {false, false, false, false},
         "✗ Plugin state & telemetry could not be saved\n✗ Screenshot could not be saved\n"
         "✗ Feedback log could not be updated\n"
         "✗ Diagnostic summary could not be copied to the clipboard\n",
         false},
    };
    // The question about opening the folder is expected in every case, even when nothing could be
    // saved.
    for (const Case& c : cases)
        EXPECT_EQ(messageText(false, c.outcome, kStatus, "TavrenGrind_1", "SAVED"),
                  head + c.captures + tail + (c.savedLine ? saved : "") + question)
            << c.name;
}

TEST(FeedbackMessage, SavedToNamesTheFolderAsTheUserKnowsIt) {
    const std::string id = "TavrenGrind_1";
#ifdef _WIN32
    // The shown name comes from the id and not from the path: x.json goes in and
    // TavrenGrind_1.json comes out, below a fixed %APPDATA% folder.
    EXPECT_EQ(savedToText(false, "C:\\Users\\u\\AppData\\Roaming\\x.json", id, "C:\\Users\\u"),
              "%APPDATA%\\TavrenAudio\\Feedback\\reports\\TavrenGrind_1.json");
    EXPECT_EQ(savedToText(true, "d:\\OrbitScratch\\x.json", id, ""),
              "feedback_inbox\\reports\\TavrenGrind_1.json");
#else
    struct Case {
        const char* path;
        const char* home;
        const char* shown;
    };
    // The home folder is shortened to ~ with or without a trailing slash, but only at a folder
    // boundary: /home/user must not match /home/user2. An empty home or a bare / shortens nothing;
    // otherwise /x would turn into ~/x.
    const Case cases[] = {
        {"/home/u/.config/TavrenAudio/Feedback/reports/TavrenGrind_1.json", "/home/u",
         "~/.config/TavrenAudio/Feedback/reports/TavrenGrind_1.json"},
        {"/home/u/.config/TavrenAudio/Feedback/reports/TavrenGrind_1.json", "/home/u/",
         "~/.config/TavrenAudio/Feedback/reports/TavrenGrind_1.json"},
        {"/home/user2/x/TavrenGrind_1.json", "/home/user", "/home/user2/x/TavrenGrind_1.json"},
        {"/srv/conf/TavrenAudio/Feedback/reports/TavrenGrind_1.json", "/home/u",
         "/srv/conf/TavrenAudio/Feedback/reports/TavrenGrind_1.json"},
        {"/x/TavrenGrind_1.json", "", "/x/TavrenGrind_1.json"},
        {"/x/TavrenGrind_1.json", "/", "/x/TavrenGrind_1.json"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(savedToText(false, c.path, id, c.home), c.shown) << c.path << " " << c.home;
    // With the first argument true, the result is the fixed inbox folder plus the id, although the
    // path lies below the home folder and would otherwise start with ~.
    EXPECT_EQ(savedToText(true, "/home/u/OrbitScratch/x.json", id, "/home/u"),
              "feedback_inbox/reports/TavrenGrind_1.json");
#endif
}

} // namespace
} // namespace tavren
