#include "platform/paths.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>

namespace tavren::platform {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string homeFolder() {
    return environment("HOME");
}

} // namespace

std::string roamingFolder() {
    const std::string config = environment("XDG_CONFIG_HOME");
    if (!config.empty()) return config;
    const std::string home = homeFolder();
    return home.empty() ? std::string() : joinPath(home, ".config");
}

std::string shellRoamingFolder() {
    return roamingFolder();
}

std::string developerWorkspace() {
    const std::string home = homeFolder();
    return home.empty() ? std::string() : joinPath(home, "OrbitScratch");
}

std::string defaultPluginFolder() {
    const std::string home = homeFolder();
    return home.empty() ? std::string(".vst") : joinPath(home, ".vst");
}

std::string ownModulePath() {
    Dl_info info{};
    // Any address inside this library names it.
    if (dladdr(reinterpret_cast<const void*>(&ownModulePath), &info) == 0 ||
        info.dli_fname == nullptr)
        return {};
    return info.dli_fname;
}

char pathSeparator() {
    return '/';
}

std::string joinPath(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (a.back() == '/') return a + b;
    return a + '/' + b;
}

void createFolder(const std::string& path) {
    if (!path.empty()) ::mkdir(path.c_str(), 0755);
}

bool fileSize(const std::string& path, std::uint64_t& size) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool pathExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

} // namespace tavren::platform
