// Local release servers for the update tests: plain HTTP, HTTPS with a certificate for
// localhost from the test authority, HTTPS with a certificate for another name, and HTTPS from
// an authority nobody trusts, all on 127.0.0.1 with ports chosen by the system. Each serves the
// same routes; the first path segment says what the answer is, and whatever follows is ignored
// (so a client may append its own paths):
//   /body/<hex>/...      200 with the bytes the hex digits spell
//   /status/<code>/...   that status
//   /bytes/<n>/...       200 with n bytes
//   /redirect/<hex>/...  302 to /body/<hex>/version_manifest.json on the same server
//   /to-http/<hex>/...   302 to /body/<hex>/... on the plain server
//   /to-file/...         302 to a file: URL
//   /silent/...          accepts the request and never answers
//   /trickle/...         200, then one byte every 400 ms
//   /huge/...            200 with 2 MiB and its length; /huge-chunked/... the same, chunked
//   /hold/<hex>/...      answers like /body once /release was requested
//   /release             lets every held request answer
//   POST /status/<code>/... that status; POST /silent/... never answers
//   /log                 one line per request so far (not counting /log and /release):
//                        path, then the t query value, user agent, Cache-Control, each after a tab
//                        ("POST " path, Content-Type, user agent, body for a POST)
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tavren::test {

enum class ServerKind : int { plain = 0, tls, tlsWrongName, tlsUntrusted, count };

class ReleaseServer {
public:
    // certificates: the folder that tests/update/make-test-certs.sh filled.
    explicit ReleaseServer(const std::string& certificates);
    ~ReleaseServer();
    ReleaseServer(const ReleaseServer&) = delete;
    ReleaseServer& operator=(const ReleaseServer&) = delete;

    bool running() const;
    int port(ServerKind kind) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// "/body/<hex>" for text.
std::string bodyPath(std::string_view text);

} // namespace tavren::test
