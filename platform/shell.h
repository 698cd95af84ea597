// Handing things to the desktop: opening a folder or a web page the way the user's file manager
// and browser would, and starting a helper program in the background. Nothing here waits for
// what it started, and nothing is left behind for the plug-in to clean up.
#pragma once

#include <string>
#include <vector>

namespace tavren::platform {

// Opens a folder or a URL with the desktop's handler: Windows the shell's "open" action; Linux
// xdg-open found on PATH, given the target as its only argument. False when it could not be
// started.
bool openWithShell(const std::string& target);

// Starts program, looked up on the search path, with the arguments, hidden and without a console
// window. Each argument reaches the program as one argument, never through a shell. False when
// it could not be started.
bool startHidden(const std::string& program, const std::vector<std::string>& arguments);

} // namespace tavren::platform
