/*
 * Runs four small HTTP servers that share one set of routes and one State. The constructor creates
 * them, installs the routes, binds each to a free port and starts a listening thread for it.
 * Handlers run on the servers' own threads, so the log and the two flags they share are guarded by
 * a mutex, and a condition variable wakes handlers that hold back their answer. The destructor has
 * to wake those handlers first, then stop the servers, and only then join the threads.
 */
#include "tests/update/release_server.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tavren::test {

namespace {

constexpr const char* kHex = "0123456789abcdef";

// Turns each pair of digits into one byte, so "6869" becomes "hi". A single digit left at the end
// is dropped. The digits must be lower case, which the route patterns ensure by matching only
// [0-9a-f].
std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const auto high = static_cast<int>(std::string_view(kHex).find(hex[i]));
        const auto low = static_cast<int>(std::string_view(kHex).find(hex[i + 1]));
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

std::string hostOnly(const std::string& hostHeader) {
    if (!hostHeader.empty() && hostHeader.front() == '[')
        return hostHeader.substr(0, hostHeader.find(']') + 1);
    return hostHeader.substr(0, hostHeader.find(':'));
}

} // namespace

std::string bodyPath(std::string_view text) {
    std::string path = "/body/";
    for (const char c : text) {
        // char may be signed, and shifting a negative value would give a negative index into the
        // digits. As an unsigned byte, 0xE9 gives 14 and 9, hence "e9".
        const auto byte = static_cast<unsigned char>(c);
        path += kHex[byte >> 4];
        path += kHex[byte & 15];
    }
    return path;
}

struct ReleaseServer::State {
    std::unique_ptr<httplib::Server> servers[static_cast<int>(ServerKind::count)];
    // A port stays zero when its server is not valid, which is how running() notices that one
    // failed to start.
    int ports[static_cast<int>(ServerKind::count)] = {};
    std::vector<std::thread> threads;

    // Guards stopping, released and log. It is not recursive, so a handler must not hold it while
    // it calls record, waitFor or stopped.
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    bool released = false;
    std::vector<std::string> log;

    // Waits until stop or until ready() holds, at most limit.
    template <class Ready>
    bool waitFor(std::chrono::milliseconds limit, Ready ready) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, limit, [&] { return stopping || ready(); });
        // A stop wins over ready(), so true means the condition held while the servers were still
        // meant to run. With a predicate that is never true the call is a sleep that a stop can
        // cut short, and it then returns false in either case.
        return !stopping && ready();
    }

    bool stopped() {
        std::lock_guard<std::mutex> lock(mutex);
        return stopping;
    }

    void record(const httplib::Request& request) {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back(request.path + "\t" + request.get_param_value("t") + "\t" +
                      request.get_header_value("User-Agent") + "\t" +
                      request.get_header_value("Cache-Control"));
    }

    void install(httplib::Server& server) {
        using httplib::Request;
        using httplib::Response;
        server.Get(R"(/body/([0-9a-f]*)(/.*)?)", [this](const Request& q, Response& r) {
            record(q);
            r.set_content(fromHex(q.matches[1]), "application/json");
        });
        server.Get(R"(/status/(\d+)(/.*)?)", [this](const Request& q, Response& r) {
            record(q);
            r.status = std::stoi(q.matches[1]);
            r.set_content("status", "text/plain");
        });
        server.Get(R"(/bytes/(\d+)(/.*)?)", [this](const Request& q, Response& r) {
            record(q);
            r.set_content(std::string(std::stoul(q.matches[1]), 'x'), "application/octet-stream");
        });
        server.Get(R"(/redirect/([0-9a-f]*)(/.*)?)", [this](const Request& q, Response& r) {
            record(q);
            r.set_redirect("/body/" + std::string(q.matches[1]) + "/version_manifest.json");
        });
        server.Get(R"(/to-http/([0-9a-f]*)(/.*)?)", [this](const Request& q, Response& r) {
            record(q);
            // The Host header names the port of the server that was asked, so it is replaced by
            // that of the plain server, which is index 0. This lets an HTTPS request be sent on to
            // plain HTTP.
            r.set_redirect("http://" + hostOnly(q.get_header_value("Host")) + ":" +
                           std::to_string(ports[0]) + "/body/" + std::string(q.matches[1]) +
                           "/version_manifest.json");
        });
        server.Get(R"(/to-file(/.*)?)", [this](const Request& q, Response& r) {
            record(q);
            r.set_redirect("file:///etc/hostname");
        });
        server.Get(R"(/silent(/.*)?)", [this](const Request& q, Response& r) {
            record(q);
            // Holds the request for 20 seconds or until the servers stop, whichever comes first,
            // so that a client's own time limit runs out before an answer arrives.
            waitFor(std::chrono::seconds(20), [] { return false; });
            r.status = 500;
        });
        server.Get(R"(/trickle(/.*)?)", [this](const Request& q, Response& r) {
            record(q);
            r.set_chunked_content_provider("application/json", [this](std::size_t offset,
                                                                      httplib::DataSink& sink) {
                // The wait returns false both when its 400 ms pass and when it is cut short, so
                // stopped() has to be asked separately to end the stream on a stop. At one byte
                // per wait, 60 bytes take about 24 seconds.
                if (offset >= 60 || waitFor(std::chrono::milliseconds(400), [] { return false; }) ||
                    stopped()) {
                    sink.done();
                    return true;
                }
                return sink.write("{", 1);
            });
        });
        server.Get(R"(/huge(/.*)?)", [this](const Request& q, Response& r) {
            record(q);
            r.set_content(std::string(2u << 20, 'a'), "application/json");
        });
        server.Get(R"(/huge-chunked(/.*)?)", [this](const Request& q, Response& r) {
            record(q);
            r.set_chunked_content_provider("application/json",
                                           [](std::size_t offset, httplib::DataSink& sink) {
                                               // offset counts the bytes sent so far. With chunks
                                               // of 64 KiB, the 2 MiB are complete after 32 calls,
                                               // and no total length is announced beforehand.
                                               if (offset >= (2u << 20)) {
                                                   sink.done();
                                                   return true;
                                               }
                                               const std::string chunk(64u << 10, 'a');
                                               return sink.write(chunk.data(), chunk.size());
                                           });
        });
        server.Get(R"(/hold/([0-9a-f]*)(/.*)?)", [this](const Request& q, Response& r) {
            record(q);
            // released is never set back, so after the first /release every later /hold request
            // answers at once. The body is also sent when the 20 seconds run out.
            waitFor(std::chrono::seconds(20), [this] { return released; });
            r.set_content(fromHex(q.matches[1]), "application/json");
        });
        server.Post(R"(/status/(\d+)(/.*)?)", [this](const Request& q, Response& r) {
            {
                // Writes its own line instead of calling record, because a POST line holds other
                // fields: the content type and the body in place of the query value and
                // Cache-Control.
                std::lock_guard<std::mutex> lock(mutex);
                log.push_back("POST " + q.path + "\t" + q.get_header_value("Content-Type") + "\t" +
                              q.get_header_value("User-Agent") + "\t" + q.body);
            }
            r.status = std::stoi(q.matches[1]);
        });
        server.Post(R"(/silent(/.*)?)", [this](const Request& q, Response& r) {
            record(q);
            waitFor(std::chrono::seconds(20), [] { return false; });
            r.status = 500;
        });
        server.Get("/release", [this](const Request&, Response& r) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Set under the mutex, so a handler that is just about to wait cannot miss the
                // change. The notification comes after the lock is dropped, which lets the woken
                // handlers take it straight away.
                released = true;
            }
            changed.notify_all();
            r.set_content("released", "text/plain");
        });
        server.Get("/log", [this](const Request&, Response& r) {
            std::string text;
            {
                std::lock_guard<std::mutex> lock(mutex);
                for (const std::string& line : log)
                    text += line + "\n";
            }
            // An empty log is sent as "-", so the reply always has a body.
            r.set_content(text.empty() ? std::string("-") : text, "text/plain");
        });
    }
};

ReleaseServer::ReleaseServer(const std::string& certificates) : state_(std::make_unique<State>()) {
    const std::string dir = certificates + "/";
    // The indexes follow the order of ServerKind, since port() uses the kind as an index. Adding a
    // kind needs a server here at the same position.
    auto& s = state_->servers;
    s[0] = std::make_unique<httplib::Server>();
    s[1] = std::make_unique<httplib::SSLServer>((dir + "localhost.pem").c_str(),
                                                (dir + "localhost.key").c_str());
    s[2] = std::make_unique<httplib::SSLServer>((dir + "wrong-name.pem").c_str(),
                                                (dir + "wrong-name.key").c_str());
    s[3] = std::make_unique<httplib::SSLServer>((dir + "untrusted.pem").c_str(),
                                                (dir + "untrusted.key").c_str());
    for (int i = 0; i < static_cast<int>(ServerKind::count); ++i) {
        // An HTTPS server is not valid when its certificate or key cannot be loaded. It is
        // skipped, keeps port 0 and makes running() return false.
        if (!s[i]->is_valid()) continue;
        state_->install(*s[i]);
        // Binding happens before the thread starts, so the port number is known as soon as the
        // constructor returns.
        state_->ports[i] = s[i]->bind_to_any_port("127.0.0.1");
        if (state_->ports[i] <= 0) continue;
        // The thread borrows a plain pointer. That holds because State owns the server and the
        // destructor joins the thread before State goes away.
        state_->threads.emplace_back([server = s[i].get()] { server->listen_after_bind(); });
    }
    // stop() only reaches a server that is already listening.
    for (int tries = 0; tries < 500; ++tries) {
        bool all = true;
        for (auto& server : s)
            if (server->is_valid() && !server->is_running()) all = false;
        if (all) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ReleaseServer::~ReleaseServer() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // The flag is set before any server is stopped, because a listening thread ends only once
        // its handlers have returned. Without it, a request held by /silent could delay the join
        // by up to 20 seconds.
        state_->stopping = true;
    }
    state_->changed.notify_all();
    for (auto& server : state_->servers)
        if (server) server->stop();
    for (auto& thread : state_->threads)
        thread.join();
}

bool ReleaseServer::running() const {
    for (int port : state_->ports)
        if (port <= 0) return false;
    return true;
}

int ReleaseServer::port(ServerKind kind) const {
    return state_->ports[static_cast<int>(kind)];
}

} // namespace tavren::test
