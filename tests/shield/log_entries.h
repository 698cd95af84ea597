// Reading the fault log back: the entries it holds, and whether it holds nothing but whole ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavren::test {

struct LogEntry {
    std::string time;
    std::string component;
    std::string exception;
    std::uint64_t address = 0;
    std::uint64_t threadId = 0;
    std::uint64_t threadIdHex = 0;
};

struct FaultLog {
    std::vector<LogEntry> entries;
    bool whole = true;   // nothing but complete seven-line entries
    std::string garbage; // the first text that was not one, when !whole
};

// The log as the plug-in writes it under configHome; an absent file reads as an empty log.
std::string faultLogPath(const std::string& configHome);
FaultLog readFaultLog(const std::string& configHome);
// Requires the system's text line ends (CR LF on Windows, LF elsewhere), nothing else.
FaultLog parseFaultLog(const std::string& text);

// text with every LF replaced by the system's text line end.
std::string withSystemLineEnds(const std::string& text);

// Whether the whole text matches the (ECMAScript) regular expression. The regular expressions
// are compiled into this library only: they cost a test's compile seconds.
bool matchesWhole(const std::string& text, const std::string& pattern);

} // namespace tavren::test
