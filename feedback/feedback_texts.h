// The texts one FEEDBACK press writes and shows: the JSON report, the feedback log's row, the
// Markdown summary for the clipboard, the relay status line and the message box's text. Pure
// functions of what the press found out, so each can be read and checked on its own.
#pragma once

#include "feedback/relay.h"

#include <string>

namespace tavren {

// What one press fixed at its start and found on disk.
struct FeedbackFacts {
    std::string id;        // plugin name + "_" + local time "%Y%m%d_%H%M%S"
    std::string timestamp; // local time "%Y-%m-%d %H:%M:%S"
    std::string pluginName;
    std::string pluginVersion;
    std::string hostLabel;
    std::string reportPath;     // full path of the JSON report
    std::string screenshotCell; // "None", or "screenshots/<id>.bmp" once the picture is saved
};

constexpr std::size_t kSummaryLogChars = 240;
constexpr std::size_t kTelemetryChars = 1400;

// The JSON report, its members one per line; the state embedded as it is ("{}" when empty) and
// the log tail already made JSON-safe.
std::string reportJson(const FeedbackFacts& facts, const std::string& safeShieldLog,
                       const std::string& state);

// One row of FEEDBACK_LOG.md with its line end.
std::string logRow(const FeedbackFacts& facts);

// The state for the summary: cut to 1400 characters, with a note naming the report, when longer.
std::string telemetryText(const std::string& state, const std::string& id);

// The Markdown summary placed on the clipboard; shieldLog is the tail as read (not escaped), of
// which the last 240 characters are shown.
std::string summaryText(const FeedbackFacts& facts, const std::string& shieldLog,
                        const std::string& state);

// The message box's line about the relay, with its line end.
std::string relayStatusLine(const CooldownCheck& cooldown, bool relayUrlEmpty);

// What of the captures actually happened.
struct CaptureOutcome {
    bool reportSaved = false;
    bool screenshotSaved = false;
    bool logRowSaved = false;
    bool summaryCopied = false;
};

// Where the message says the report went: outside developer mode on Windows the roaming folder's
// name as users know it (%APPDATA%, not expanded), elsewhere the real path with the home folder
// as "~"; in developer mode the path inside the workspace.
std::string savedToText(bool developerMode, const std::string& reportPath, const std::string& id,
                        const std::string& homeFolder);

// The message box's text. Every capture is claimed only when it happened; one that failed gets
// a line of its own ("✗ Screenshot could not be saved").
std::string messageText(bool developerMode, const CaptureOutcome& outcome,
                        const std::string& statusLine, const std::string& id,
                        const std::string& savedTo);

} // namespace tavren
