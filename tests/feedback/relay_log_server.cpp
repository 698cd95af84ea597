// A relay for the Windows tests, which run under Wine and cannot start one in-process: records
// every POST (path, the two headers, the user agent and the body, tab-separated, one line each)
// and gives the record back at GET /log. Writes its port to the file named by its second
// argument and serves until it is terminated, or ten minutes at most.
#include "tests/support/server_process.h"

#include <httplib.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: relay_log_server UNUSED PORT_FILE\n");
        return 2;
    }
    tavren::test::ServerProcess process;

    std::mutex mutex;
    std::string log;
    httplib::Server server;
    server.Post(".*", [&](const httplib::Request& q, httplib::Response& r) {
        std::lock_guard<std::mutex> lock(mutex);
        log += q.path + "\t" + q.get_header_value("Content-Type") + "\t" +
               q.get_header_value("X-Tavren-Client") + "\t" + q.get_header_value("User-Agent") +
               "\t" + q.body + "\n";
        r.status = 204;
    });
    server.Get("/log", [&](const httplib::Request&, httplib::Response& r) {
        std::lock_guard<std::mutex> lock(mutex);
        r.set_content(log.empty() ? std::string("-") : log, "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) return 1;
    std::thread serving([&] { server.listen_after_bind(); });
    tavren::test::ServerProcess::publish(argv[2], std::to_string(port));
    process.waitForStop();
    server.stop();
    serving.join();
    return 0;
}
