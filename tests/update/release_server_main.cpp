// The local release servers as a program of their own, for test programs that cannot start them
// in-process (the Windows tests, which run under Wine). Writes the four ports, in the order of
// ServerKind, to the file named by its second argument and serves until it is terminated, or
// ten minutes at most.
#include "tests/support/server_process.h"
#include "tests/update/release_server.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: release_test_server CERTIFICATE_FOLDER PORT_FILE\n");
        return 2;
    }
    tavren::test::ServerProcess process;

    tavren::test::ReleaseServer server(argv[1]);
    if (!server.running()) {
        std::fprintf(stderr, "release_test_server: could not start\n");
        return 1;
    }
    std::string ports;
    for (int kind = 0; kind < static_cast<int>(tavren::test::ServerKind::count); ++kind)
        ports += std::to_string(server.port(static_cast<tavren::test::ServerKind>(kind))) + ' ';
    tavren::test::ServerProcess::publish(argv[2], ports);
    process.waitForStop();
    return 0;
}
