// A fresh folder for one test, removed afterwards, and a way to point the plug-in's per-user
// folder at it.
#pragma once

#include <optional>
#include <string>

namespace tavren::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // name may hold folders separated by '/'; the result uses the system's separator, as the
    // plug-in's own paths do.
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

// Sets one environment variable (or removes it, for no value) for the scope's lifetime and puts
// back what was there before.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// The variable that names the plug-in's per-user folder: APPDATA on Windows, XDG_CONFIG_HOME
// elsewhere.
const char* roamingVariable();

// Points the per-user folder (roamingVariable()) at a fresh folder for the fixture's lifetime,
// restoring it afterwards.
class ConfigHome {
public:
    ConfigHome();
    const std::string& path() const { return folder_.path(); }
    std::string file(const std::string& relative) const { return folder_.file(relative); }

private:
    TempFolder folder_;
    ScopedVariable variable_;
};

// Leaves the process with no per-user folder at all for the fixture's lifetime: neither the
// variable nor, on Linux, HOME that it would fall back to.
class NoRoamingFolder {
public:
    NoRoamingFolder();

private:
    ScopedVariable roaming_;
#ifndef _WIN32
    ScopedVariable home_;
#endif
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);

} // namespace tavren::test
