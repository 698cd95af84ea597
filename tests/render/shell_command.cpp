/*
 * Quotes words for the shell, joins them into a command line, and runs such a line in nested
 * shells. runShell sends stdout, stderr and the exit status to three files in a temporary folder,
 * then reads them back after the shell has ended and before that folder goes out of scope.
 */
#include "tests/render/shell_command.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace tavren::test {

std::string shellQuoted(const std::string& word) {
    std::string q = "'";
    // A single quote cannot appear inside single quotes, so each one closes the quoting, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : word)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

CommandOutcome runShell(const std::string& folder, const std::string& command, int timeoutSeconds) {
    const TempFolder capture;
    const std::string out = capture.file("out"), err = capture.file("err"), rc = capture.file("rc");
    const std::string script = "cd " + shellQuoted(folder) + " && timeout " +
                               std::to_string(timeoutSeconds) + " sh -c " + shellQuoted(command) +
                               " >" + shellQuoted(out) + " 2>" + shellQuoted(err) +
                               " </dev/null; echo $? >" + shellQuoted(rc);
    const std::string wrapped = "sh -c " + shellQuoted(script);
    // The script's last step is echo, so a failing command still gives 0 here; its own status is
    // in the rc file.
    EXPECT_EQ(std::system(wrapped.c_str()), 0) << wrapped;
    CommandOutcome run;
    run.exitCode = std::stoi(readFile(rc));
    run.out = readFile(out);
    run.err = readFile(err);
    return run;
}

std::string commandLine(const std::string& program, const std::vector<std::string>& args) {
    std::string command = shellQuoted(program);
    for (const std::string& a : args)
        command += " " + shellQuoted(a);
    return command;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

} // namespace tavren::test
