// The life of a local test server run as a program of its own, for test programs that cannot
// start one in-process (the Windows tests, which run under Wine; see tests/support/
// with-server.sh): it tells its ports through a file and serves until it is terminated, or ten
// minutes at most, so that a lost one does not outlive the run for long.
#pragma once

#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

namespace tavren::test {

class ServerProcess {
public:
    // Made first, before any thread starts, so that every thread inherits the blocked stop
    // signals and only waitForStop receives them.
    ServerProcess() {
        sigemptyset(&stop_);
        sigaddset(&stop_, SIGTERM);
        sigaddset(&stop_, SIGINT);
        pthread_sigmask(SIG_BLOCK, &stop_, nullptr);
    }

    // Writes the line to path all at once: a reader polling for the file never sees half of it.
    static void publish(const std::string& path, const std::string& line) {
        {
            std::ofstream ports(path + ".part");
            ports << line << '\n';
        }
        std::rename((path + ".part").c_str(), path.c_str());
    }

    void waitForStop() {
        const timespec limit{600, 0};
        siginfo_t info{};
        sigtimedwait(&stop_, &info, &limit);
    }

private:
    sigset_t stop_;
};

} // namespace tavren::test
