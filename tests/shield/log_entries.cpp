/*
 * Reads the fault log back and checks its form strictly. The file's text goes through one regular
 * expression, entry by entry from the start, and each match becomes a LogEntry. The first text
 * that doesn't fit ends the parse, so entries before it are kept and the log is marked as not
 * whole.
 */
#include "tests/shield/log_entries.h"

#include "platform/guard.h"
#include "tests/support/temp_folder.h"

#include <regex>

namespace tavren::test {

std::string faultLogPath(const std::string& configHome) {
    return configHome + "/TavrenAudio/CrashReports/host_shield_log.txt";
}

FaultLog readFaultLog(const std::string& configHome) {
    return parseFaultLog(readFile(faultLogPath(configHome)));
}

// With CR LF as the system's line end, "a\n" becomes "a\r\n". The parser applies it to its own
// pattern.
std::string withSystemLineEnds(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += platform::kTextLineEnd;
        else
            out += c;
    }
    return out;
}

bool matchesWhole(const std::string& text, const std::string& pattern) {
    return std::regex_match(text, std::regex(pattern));
}

FaultLog parseFaultLog(const std::string& text) {
    // No line may end differently: [^\r\n] keeps a stray CR out of the captured fields.
    static const std::regex kEntry(withSystemLineEnds(
        "\\[(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2})\\] \\[TAVREN HOST SHIELD ACTIVE\\]\n"
        "  Plugin:    TavrenGrind\n"
        "  Component: ([^\r\n]*)\n"
        "  Exception: ([^\r\n]*)\n"
        "  Address:   0x([0-9A-F]{16})\n"
        "  Thread ID: ([0-9]+) \\(0x([0-9A-F]+)\\)\n"
        "  Action:    DAW SHIELDED\\. Auto-bypassed cleanly without host crash\\.\n"
        "\n"));
    FaultLog log;
    auto at = text.cbegin();
    std::smatch match;
    while (at != text.cend()) {
        // match_continuous pins the match to the current position; without it the search would
        // skip over garbage to the next good entry.
        if (!std::regex_search(at, text.cend(), match, kEntry,
                               std::regex_constants::match_continuous)) {
            log.whole = false;
            // Cut to 400 characters to keep failure messages readable.
            log.garbage = std::string(at, text.cend()).substr(0, 400);
            break;
        }
        LogEntry entry;
        entry.time = match[1];
        entry.component = match[2];
        entry.exception = match[3];
        entry.address = std::stoull(match[4], nullptr, 16);
        entry.threadId = std::stoull(match[5]);
        entry.threadIdHex = std::stoull(match[6], nullptr, 16);
        log.entries.push_back(entry);
        at = match[0].second;
    }
    return log;
}

} // namespace tavren::test
