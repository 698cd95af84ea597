// Programs are started with a double fork (platform/posix/detached_start.h). The program's path
// is found on PATH before forking, and its argument vector is built then too, because between
// fork and exec only async-signal-safe calls may run in a host with many threads.
#include "platform/shell.h"

#include "platform/posix/detached_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tavren::platform {

namespace {

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string findOnPath(const std::string& program) {
    if (program.empty()) return {};
    if (program.find('/') != std::string::npos)
        return isExecutableFile(program) ? program : std::string();
    const char* path = std::getenv("PATH");
    if (path == nullptr) return {};
    const std::string folders = path;
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        // An empty entry would mean the current folder: never search the host's working folder.
        if (end > start) {
            const std::string candidate = folders.substr(start, end - start) + "/" + program;
            if (isExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return {};
}

bool startDetached(const std::string& program, const std::vector<std::string>& arguments) {
    const std::string path = findOnPath(program);
    if (path.empty()) return false;
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    struct Launch {
        const char* path;
        char* const* argv;
    } launch{path.c_str(), argv.data()};
    return startInOwnSession(
        [](const void* context) {
            const auto& l = *static_cast<const Launch*>(context);
            const int devNull = ::open("/dev/null", O_RDWR);
            if (devNull >= 0) {
                ::dup2(devNull, STDIN_FILENO);
                ::dup2(devNull, STDOUT_FILENO);
                ::dup2(devNull, STDERR_FILENO);
                if (devNull > STDERR_FILENO) ::close(devNull);
            }
            ::execv(l.path, l.argv);
        },
        &launch);
}

} // namespace

bool startInOwnSession(void (*execute)(const void* context), const void* context) {
    // The grandchild reports a failed exec through this pipe; a successful exec closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            execute(context);
            const int error = errno;
            [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        if (grandchild < 0) {
            const int error = errno;
            [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    // The child ends at once; a host that ignores SIGCHLD has it reaped already (ECHILD).
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    return got == 0;
}

bool openWithShell(const std::string& target) {
    if (target.empty()) return false;
    return startDetached("xdg-open", {target});
}

bool startHidden(const std::string& program, const std::vector<std::string>& arguments) {
    return startDetached(program, arguments);
}

} // namespace tavren::platform
