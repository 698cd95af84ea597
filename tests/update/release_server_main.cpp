// The local release servers as a program of their own, for test programs that cannot start them
// in-process (the Windows tests, which run under Wine). Writes the four ports, in the order of
// ServerKind, to the file named by its second argument and serves until it is terminated, or
// ten minutes at most.
#include "tests/update/release_server.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: release_test_server CERTIFICATE_FOLDER PORT_FILE\n");
        return 2;
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    tavren::test::ReleaseServer server(argv[1]);
    if (!server.running()) {
        std::fprintf(stderr, "release_test_server: could not start\n");
        return 1;
    }
    {
        std::ofstream ports(std::string(argv[2]) + ".part");
        for (int kind = 0; kind < static_cast<int>(tavren::test::ServerKind::count); ++kind)
            ports << server.port(static_cast<tavren::test::ServerKind>(kind)) << ' ';
        ports << '\n';
    }
    std::rename((std::string(argv[2]) + ".part").c_str(), argv[2]);

    const timespec limit{600, 0};
    siginfo_t info{};
    sigtimedwait(&stop, &info, &limit);
    return 0;
}
