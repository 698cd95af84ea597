// Where the plug-in keeps its files, and which file it was loaded from.
#pragma once

#include <cstdint>
#include <string>

namespace tavren::platform {

// The per-user roaming folder as the environment names it (APPDATA on Windows; on Linux
// XDG_CONFIG_HOME, else $HOME/.config). Empty when the environment names none.
std::string roamingFolder();

// The per-user roaming folder as the shell reports it (Windows: the shell's application-data
// folder; Linux: the same rule as roamingFolder). Empty when unknown.
std::string shellRoamingFolder();

// The user's home folder (Linux HOME, Windows USERPROFILE); empty when the environment names none.
std::string homeFolder();

// The developer workspace (d:\OrbitScratch on Windows, ~/OrbitScratch on Linux).
std::string developerWorkspace();

// The folder hosts look in for plug-ins by default (C:\Program Files\VstPlugins, ~/.vst).
std::string defaultPluginFolder();

#ifdef _WIN32
constexpr const char* kLibrarySuffix = ".dll";
#else
constexpr const char* kLibrarySuffix = ".so";
#endif

// The shared VST3 folder (C:\Program Files\Common Files\VST3, ~/.vst3).
std::string vst3Folder();

// Full path of the program that loaded the plug-in (the host's executable); empty when unknown.
std::string hostExecutablePath();

// Full path of the library file that holds the plug-in's code; empty when it cannot be found.
std::string ownModulePath();

// The folder separator of this system.
char pathSeparator();

// a + separator + b.
std::string joinPath(const std::string& a, const std::string& b);

// Creates one folder; an existing folder or a failure are both silent.
void createFolder(const std::string& path);

// Size in bytes of a regular file; false when it does not exist or cannot be read.
bool fileSize(const std::string& path, std::uint64_t& size);

// Leaves a file readable, writable and runnable by its owner only (Linux mode 0700; Windows
// keeps the per-user folder's own rights).
void restrictToOwner(const std::string& path);

// Whether anything (file or folder) exists at path.
bool pathExists(const std::string& path);

// Puts bytes in place of the file at path: they go to a new file in the same folder, which is
// flushed to the disk and then renamed over path, so that a crash at any moment leaves either the
// old file or the new one whole. True only when every byte was written and the rename took place;
// otherwise the old file is untouched and no new file is left behind.
bool replaceFile(const std::string& path, const std::string& bytes);

} // namespace tavren::platform
