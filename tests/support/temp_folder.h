// A fresh folder for one test, removed afterwards, and a way to point the plug-in's per-user
// folder at it.
#pragma once

#include <string>

namespace tavren::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Points XDG_CONFIG_HOME at a fresh folder for the fixture's lifetime, restoring it afterwards.
class ConfigHome {
public:
    ConfigHome();
    ~ConfigHome();
    const std::string& path() const { return folder_.path(); }
    std::string file(const std::string& relative) const { return folder_.file(relative); }

private:
    TempFolder folder_;
    std::string saved_;
    bool hadSaved_ = false;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);

} // namespace tavren::test
