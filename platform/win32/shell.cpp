#include "platform/shell.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

namespace tavren::platform {

namespace {

// One argument as the C run-time's command-line parser reads it back: quoted, with the
// backslashes before a quote doubled.
void appendQuoted(std::string& line, const std::string& argument) {
    line += '"';
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"')
            line.append(backslashes * 2 + 1, '\\');
        else
            line.append(backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
}

} // namespace

bool openWithShell(const std::string& target) {
    if (target.empty()) return false;
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

bool startHidden(const std::string& program, const std::vector<std::string>& arguments) {
    if (program.empty()) return false;
    std::string line = program;
    for (const std::string& argument : arguments) {
        line += ' ';
        appendQuoted(line, argument);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    // No application name: the program is found on the search path.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

} // namespace tavren::platform
