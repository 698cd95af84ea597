/*
 * Turns the facts of one press into finished text by plain concatenation, with no file, clipboard
 * or window access here. The report, the log row and the summary draw on the same FeedbackFacts,
 * so one id ties them together; the screenshot cell must be settled before the report and the row
 * are built. The relay line and the shown path are made first and then handed to messageText,
 * which sets them among the outcome lines. No function here escapes anything, so values bound for
 * JSON must arrive already fit for it.
 */
#include "feedback/feedback_texts.h"

#include <cstdio>

namespace tavren {

// Each value goes between its quotes unchanged, so a quote or a backslash in a fact would break
// the document. The state is inserted without quotes because it is itself a JSON object; an empty
// one becomes "{}" so that the member still has a value.
std::string reportJson(const FeedbackFacts& facts, const std::string& safeShieldLog,
                       const std::string& state) {
    std::string out = "{\n";
    out += "  \"id\": \"" + facts.id + "\",\n";
    out += "  \"timestamp\": \"" + facts.timestamp + "\",\n";
    out += "  \"plugin\": \"" + facts.pluginName + "\",\n";
    out += "  \"version\": \"" + facts.pluginVersion + "\",\n";
    out += "  \"category\": \"BUG REPORT\",\n";
    out += "  \"host\": \"" + facts.hostLabel + "\",\n";
    out += "  \"message\": \"Diagnostics snapshot captured from in-plugin FEEDBACK button\",\n";
    out += "  \"screenshot\": \"" + facts.screenshotCell + "\",\n";
    out += "  \"host_shield_log\": \"" + safeShieldLog + "\",\n";
    out += "  \"state\": " + (state.empty() ? std::string("{}") : state) + "\n";
    out += "}\n";
    return out;
}

std::string logRow(const FeedbackFacts& facts) {
    const std::string& cell = facts.screenshotCell;
    // "None" stays plain text, while a saved picture becomes a link whose label and target are the
    // same relative path. That path and the "reports/" link below resolve against the folder
    // holding the log.
    const std::string picture = cell == "None" ? cell : "[" + cell + "](" + cell + ")";
    return "| " + facts.timestamp + " | **" + facts.pluginName + "** v" + facts.pluginVersion +
           " | `BUG REPORT` | Diagnostics snapshot captured | " + picture +
           " | [View JSON](reports/" + facts.id + ".json) |\n";
}

std::string telemetryText(const std::string& state, const std::string& id) {
    // A state of exactly 1400 bytes passes whole. From 1401 on the text is cut wherever the limit
    // falls, so the excerpt is no longer complete JSON and the note points to the full report.
    if (state.size() <= kTelemetryChars) return state;
    return state.substr(0, kTelemetryChars) + "\n... [Full JSON saved in " + id + ".json]";
}

std::string summaryText(const FeedbackFacts& facts, const std::string& shieldLog,
                        const std::string& state) {
    // The end of the log is kept, not its start: of a 1200-byte tail, substr(960) leaves the last
    // 240 bytes.
    const std::string logShown = shieldLog.size() <= kSummaryLogChars
                                     ? shieldLog
                                     : shieldLog.substr(shieldLog.size() - kSummaryLogChars);
    std::string out;
    out += "### Tavren Audio Diagnostic Report (`" + facts.id + "`)\n";
    out += "- **Plugin**: " + facts.pluginName + " v" + facts.pluginVersion + "\n";
    out += "- **Timestamp**: " + facts.timestamp + "\n";
    out += "- **Host**: " + facts.hostLabel + "\n";
    out += "- **Local Report File**: `" + facts.reportPath + "`\n";
    out += "- **Host Shield Log**: `" + logShown + "`\n";
    out += "\n";
    out += "**Describe what happened:**\n";
    out += "(Write a brief note here)\n";
    out += "\n";
    out += "<details><summary>Telemetry State Snapshot</summary>\n";
    out += "\n";
    out += "```json\n";
    out += telemetryText(state, facts.id) + "\n";
    out += "```\n";
    out += "</details>\n";
    return out;
}

std::string relayStatusLine(const CooldownCheck& cooldown, bool relayUrlEmpty) {
    // The cooldown is looked at before the relay setting, so a press inside the waiting time gets
    // this line even when no relay is set.
    if (!cooldown.allowed) {
        // A negative rest is shown as zero. Whole minutes are rounded down: 5000 seconds give 5000
        // / 3600 = 1 hour and 1400 / 60 = 23 minutes.
        const long long left = cooldown.secondsLeft > 0 ? cooldown.secondsLeft : 0;
        char line[160];
        std::snprintf(line, sizeof line,
                      "• Remote Telemetry Cooldown: Active (1 ping / 12h per machine — next "
                      "auto-send in %lldh %lldm)\n",
                      left / 3600, left % 3600 / 60);
        return line;
    }
    if (!relayUrlEmpty)
        return "✓ Diagnostic ping sent privately to Tavren Audio Engineering (12h rate-limited).\n";
    return "• Diagnostics saved locally & ready to paste anywhere with Ctrl+V.\n";
}

std::string savedToText(bool developerMode, const std::string& reportPath, const std::string& id,
                        const std::string& homeFolder) {
#ifdef _WIN32
    (void)reportPath;
    (void)homeFolder;
    // The Windows texts are built from the id alone, so they match the real location only while
    // the report is named after the id in a "reports" folder.
    if (developerMode) return "feedback_inbox\\reports\\" + id + ".json";
    return "%APPDATA%\\TavrenAudio\\Feedback\\reports\\" + id + ".json";
#else
    if (developerMode) return "feedback_inbox/reports/" + id + ".json";
    std::string home = homeFolder;
    // Trailing slashes go first, so that "/home/user/" and "/home/user" compare alike. A lone "/"
    // is kept and then refused by the size test below, since shortening against the root would put
    // "~" before every path.
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    // The character after the prefix must be a slash; otherwise the home "/home/user" would also
    // match "/home/user2/a.json".
    if (home.size() > 1 && reportPath.size() > home.size() &&
        reportPath.compare(0, home.size(), home) == 0 && reportPath[home.size()] == '/') {
        std::string shown = "~";
        // Copying starts at the slash after the home folder: "/home/user/x/a.json" becomes
        // "~/x/a.json".
        return shown.append(reportPath, home.size());
    }
    return reportPath;
#endif
}

std::string messageText(bool developerMode, const CaptureOutcome& outcome,
                        const std::string& statusLine, const std::string& id,
                        const std::string& savedTo) {
    std::string out = "TAVREN AUDIO // DIAGNOSTICS & FEEDBACK SHIELD\n\n";
    const char* state = developerMode ? "Plugin state snapshot" : "Full plugin state";
    // Report and picture share one success line when both were saved, else the one that was saved
    // gets its own. The failure lines below are tested separately, so with neither saved no
    // success line appears and both failures are named.
    if (outcome.reportSaved && outcome.screenshotSaved)
        out += std::string("✓ ") + state + ", telemetry & UI screenshot captured!\n";
    else if (outcome.reportSaved)
        out += std::string("✓ ") + state + " & telemetry captured!\n";
    else if (outcome.screenshotSaved)
        out += "✓ UI screenshot captured!\n";
    if (!outcome.reportSaved) out += "✗ Plugin state & telemetry could not be saved\n";
    if (!outcome.screenshotSaved) out += "✗ Screenshot could not be saved\n";
    if (!outcome.logRowSaved) out += "✗ Feedback log could not be updated\n";
    if (outcome.summaryCopied)
        out += developerMode ? "✓ Diagnostic summary copied to your Clipboard (Ctrl+V ready)!\n"
                             : "✓ Diagnostic summary COPIED TO CLIPBOARD (Ctrl+V ready)!\n";
    else
        out += "✗ Diagnostic summary could not be copied to the clipboard\n";
    // The status line brings its own line end, so none is added here.
    out += statusLine;
    out += "• Report ID: " + id + "\n";
    // The path is shown only for a report that exists; the id stays in either case, as the summary
    // carries it too.
    if (outcome.reportSaved) out += "• Saved to:  " + savedTo + "\n";
    out += developerMode ? "\nOpen local Reports folder & Dashboard now?\n"
                         : "\nOpen your local Reports folder now?\n";
    out += "• [YES] : Open Local Reports Folder\n• [NO]  : Return to DAW";
    return out;
}

} // namespace tavren
