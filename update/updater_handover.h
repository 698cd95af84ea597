// Handing over to the suite's updater program: where it is looked for, how it is fetched into
// the per-user folder when it is nowhere else, the check that decides whether it may start, and
// the command it is started with.
#pragma once

#include "platform/trust.h"

#include <string>
#include <vector>

namespace TavrenUpdateShield {

// The folder of the installed library: installedPath up to its last slash or backslash; the
// whole of installedPath when it has neither.
std::string seedFolder(const std::string& installedPath);

// The places the updater may lie, in the order they are tried: next to the library (not when
// the seed folder is empty or is a "Dev" folder, in any case), the default plug-in folder, the
// developer workspace, the host's current folder, the shared VST3 folder. The per-user copy
// (fetchedUpdaterPath) comes after these.
std::vector<std::string> updaterCandidates(const std::string& seed);

// Where fetchUpdater saves the updater; empty when there is no per-user folder.
std::string fetchedUpdaterPath();

// The switches the updater starts with, each its own element: "--seed-dir" and the seed folder
// when that is non-empty, then "--relaunch" and the host's executable when that is known.
std::vector<std::string> updaterArguments(const std::string& seed,
                                          const std::string& hostExecutable);

// True when the file at path may be started.
bool verifyUpdater(const std::string& path);

// [ui-thread] The first candidate that exists and passes the check, held ready to start; an
// empty program when none does.
tavren::platform::TrustedProgram findUpdater(const std::string& seed);

// [ui-thread] Downloads the updater (and, where the check needs it, its signature) into the
// per-user folder from the release location, falling back to the default download; a copy left by
// an earlier fetch counts when nothing could be downloaded. A copy that fails the check is deleted.
// Blocks for the downloads' time-outs at most.
tavren::platform::TrustedProgram fetchUpdater();

// [ui-thread] Starts the checked updater with the arguments; owner: the window a system prompt
// belongs to.
void launchUpdater(void* owner, const tavren::platform::TrustedProgram& updater,
                   const std::vector<std::string>& arguments);

enum class HandOver { updaterStarted, repositoryOpened };

// [ui-thread] The whole hand-over for a library installed at installedPath: find or fetch the
// updater and start it, or open the repository page when there is none to start.
HandOver handOverToUpdater(void* owner, const std::string& installedPath);

} // namespace TavrenUpdateShield
