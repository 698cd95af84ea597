/*
 * Derives the per-user folders from HOME and XDG_CONFIG_HOME, locates the host program and this
 * library, and does the small file work around them. Without HOME a folder comes back empty,
 * except that the two plug-in folders fall back to a relative name. replaceFile writes a temporary
 * file beside the target, flushes it, renames it over the target and then flushes the folder.
 */
#include "platform/paths.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace tavren::platform {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

} // namespace

std::string homeFolder() {
    return environment("HOME");
}

std::string roamingFolder() {
    const std::string config = environment("XDG_CONFIG_HOME");
    // A variable that is set but empty counts as unset.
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

std::string vst3Folder() {
    const std::string home = homeFolder();
    return home.empty() ? std::string(".vst3") : joinPath(home, ".vst3");
}

std::string hostExecutablePath() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    // A result that fills the buffer may have been cut short, so it counts as a failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return {};
    return std::string(path, static_cast<std::size_t>(length));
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

// Adds a separator only where one is missing: "/home/u" and "/home/u/" both give "/home/u/.vst"
// for ".vst".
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
    // stat follows symbolic links; on failure size keeps its old value.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

void restrictToOwner(const std::string& path) {
    if (!path.empty()) ::chmod(path.c_str(), 0700);
}

bool pathExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

namespace {

// A name beside path that no other writer in this or another process picks at the same time.
std::string temporaryBeside(const std::string& path) {
    // The process id separates processes and the counter separates threads. Just the number must
    // be unique, so relaxed order is enough.
    static std::atomic<unsigned> counter{0};
    return path + ".tmp-" + std::to_string(static_cast<long>(::getpid())) + "-" +
           std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
}

bool writeWhole(int file, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(file, p, left);
        // write may be interrupted or store part of the bytes, so the loop goes on from where it
        // stopped.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        p += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Makes the rename itself survive a power cut; a folder that cannot be opened is no failure.
void syncFolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    // Keeping the slash turns "/a.ini" into "/" rather than an empty name.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return;
    ::fsync(handle);
    ::close(handle);
}

} // namespace

bool replaceFile(const std::string& path, const std::string& bytes) {
    if (path.empty()) return false;
    const std::string temporary = temporaryBeside(path);
    // O_EXCL fails on a name that already exists instead of writing into that file.
    const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file < 0) return false;
    // Flushed before the rename, or a power cut could leave the target's name on incomplete data.
    const bool written = writeWhole(file, bytes) && ::fsync(file) == 0;
    const bool closed = ::close(file) == 0;
    // rename swaps the file in one step, so a reader sees the old content or the new, never a mix.
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolderOf(path);
    return true;
}

} // namespace tavren::platform
