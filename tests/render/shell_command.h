// Runs a command line through the shell, as a producer types it, and keeps what it printed.
#pragma once

#include <string>
#include <vector>

namespace tavren::test {

struct CommandOutcome {
    int exitCode = -1; // 128 + n for a signal, 124 when the time bound ended it
    std::string out;
    std::string err;
};

std::string shellQuoted(const std::string& word);

// Runs command with sh -c in folder, bounded to timeoutSeconds so that a command that waits for
// ever fails the test instead of hanging the suite.
CommandOutcome runShell(const std::string& folder, const std::string& command,
                        int timeoutSeconds = 120);

// program followed by each argument, quoted for the shell.
std::string commandLine(const std::string& program, const std::vector<std::string>& args);

std::vector<std::string> lines(const std::string& text);

} // namespace tavren::test
