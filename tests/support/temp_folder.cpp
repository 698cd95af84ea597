/*
 * Gives a test its own folder on disk and its own setting of environment variables, both undone in
 * destructors. ConfigHome joins the two: it makes a folder, then sets the per-user variable to its
 * path. The environment is shared by the whole process, so scopes on the same variable must end in
 * the reverse order of their start, and none should begin or end while another thread reads the
 * environment.
 */
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tavren::test {

namespace {

// Keeps an unset variable apart from an empty one, and copies the text because a later setenv may
// invalidate getenv's pointer.
std::optional<std::string> variable(const char* name) {
    if (const char* value = std::getenv(name)) return std::string(value);
    return std::nullopt;
}

void setVariable(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    // The run-time passes this on to the process environment, which is where the plug-in reads.
    // An empty value removes the variable.
    _putenv_s(name.c_str(), value ? value->c_str() : "");
#else
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
#endif
}

// Six random letters or digits, as mkdtemp would pick.
std::string uniqueSuffix() {
    static const char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::mt19937_64 random{std::random_device{}()};
    // sizeof counts the closing NUL, so 62 characters give 63, and the inclusive upper bound is
    // 61.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kAlphabet) - 2);
    std::string suffix(6, 'x');
    for (char& c : suffix)
        c = kAlphabet[pick(random)];
    return suffix;
}

} // namespace

TempFolder::TempFolder() {
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = base / ("tavren-test-" + uniqueSuffix());
        std::error_code error;
        // create_directory is false for a folder that exists already: someone else's, try again.
        if (fs::create_directory(candidate, error)) {
            fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, error);
            path_ = candidate.string();
            return;
        }
        // A name clash leaves error clear and tries again; a real failure, such as a missing base
        // folder, would only repeat.
        if (error) break;
    }
    throw std::runtime_error("cannot make a temporary folder in " + base.string());
}

std::string TempFolder::file(const std::string& name) const {
#ifdef _WIN32
    std::string path = path_ + "\\" + name;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
#else
    return path_ + "/" + name;
#endif
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ScopedVariable::ScopedVariable(const char* name, const std::optional<std::string>& value)
    : name_(name), saved_(variable(name)) {
    // saved_ was filled by the initialisers, before this line overwrites the variable.
    setVariable(name_, value);
}

ScopedVariable::~ScopedVariable() {
    setVariable(name_, saved_);
}

const char* roamingVariable() {
#ifdef _WIN32
    return "APPDATA";
#else
    return "XDG_CONFIG_HOME";
#endif
}

// folder_ is declared first, so its path exists when the variable is set, and the variable is
// restored before the folder is removed.
ConfigHome::ConfigHome() : variable_(roamingVariable(), folder_.path()) {}

#ifdef _WIN32
NoRoamingFolder::NoRoamingFolder() : roaming_(roamingVariable(), std::nullopt) {}
#else
NoRoamingFolder::NoRoamingFolder()
    : roaming_(roamingVariable(), std::nullopt), home_("HOME", std::nullopt) {}
#endif

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened yields an empty string, just as an empty file does.
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

bool fileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

} // namespace tavren::test
