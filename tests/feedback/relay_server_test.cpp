// The relay's send against a real HTTP server on 127.0.0.1 that records what reaches it: where
// the POST goes, its headers and body, and what the cooldown lets through.
#include "feedback/feedback_capture.h"
#include "feedback/relay.h"
#include "tests/support/silent_relay.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavren {
namespace {

using namespace std::chrono_literals;

// Drives relay sends end to end and checks them by what a local HTTP server received. The server's
// handler appends one Seen per POST under a mutex and signals a condition variable; a test blocks
// in seen() until enough have arrived, then inspects its own copy. The RelayPost tests hand
// heap-made jobs straight to runRelayJob, so no cooldown applies. RelayPressTest goes through
// captureFeedback instead, where the settings file supplies the relay URL and the cooldown file
// carries state from one press to the next.
struct Seen {
    std::string method;
    std::string path;
    std::string contentType;
    std::string client;
    std::string userAgent;
    std::string body;
};

// Records every request; answers 204.
class RelayServer {
public:
    RelayServer() {
        server_.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                seen_.push_back({request.method, request.path,
                                 request.get_header_value("Content-Type"),
                                 request.get_header_value("X-Tavren-Client"),
                                 request.get_header_value("User-Agent"), request.body});
            }
            // Signalled after the inner scope has released the mutex, so the woken test thread can
            // take it at once.
            arrived_.notify_all();
            response.status = 204;
        });
        // Binding happens before the listening thread exists, so port_ is final by the time url()
        // or port() can be called.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits about two seconds at most for the listener to come up, so that a test neither
        // sends too early nor reaches stop() before the server runs.
        for (int i = 0; i < 2000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(1ms);
    }
    ~RelayServer() {
        // Stopping makes listen_after_bind return, which lets the join finish. The join must come
        // before the members go, because the handler uses the mutex, the condition variable and
        // the list.
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }
    std::string url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // The requests so far, once at least count have arrived (or after a bounded wait).
    std::vector<Seen> seen(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        // A time-out is not reported: the list simply comes back shorter, so callers check its
        // size before indexing. Extra requests that arrive later are not waited for.
        arrived_.wait_for(lock, 15s, [&] { return seen_.size() >= count; });
        return seen_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Seen> seen_;
};

RelayJob job(const std::string& relayUrl, const std::string& shieldLog) {
    RelayJob j;
    j.plugin = "TavrenGrind";
    j.version = "1.0.0";
    j.host = "VST2 Host";
    j.relayUrl = relayUrl;
    j.machineId = "0123456789abcdef01234567";
    j.reportId = "TavrenGrind_20261207_071420";
    j.shieldLog = shieldLog;
    j.sendAllowed = true;
    return j;
}

TEST(RelayPost, GoesToTheFeedbackPathOfTheUrlsServerWithItsHeadersAndBody) {
    RelayServer server;
    // Built from a job with an empty URL, so the comparison also shows that the relay URL has no
    // influence on the body.
    const std::string expectedBody = relayBody(job("", "None (Zero Faults)"));
    // The URL's own path and query are dropped: all three forms must end up at /v1/feedback.
    const std::string urls[] = {server.url(), server.url("/"), server.url("/some/own/path?x=1")};
    for (const std::string& url : urls)
        runRelayJob(new RelayJob(job(url, "None (Zero Faults)")));
    const std::vector<Seen> seen = server.seen(3);
    ASSERT_EQ(seen.size(), 3u);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.method, "POST");
        EXPECT_EQ(s.path, "/v1/feedback");
        EXPECT_EQ(s.contentType, "application/json");
        EXPECT_EQ(s.client, "TavrenAudioSuite");
        EXPECT_EQ(s.userAgent, "TavrenAudioSuite/1.0");
        EXPECT_EQ(s.body, expectedBody);
    }
}

TEST(RelayPost, ALongLogIsCutAtNineHundredBytesAndArrivesAsValidJson) {
    RelayServer server;
    // The message prefix takes 40 bytes, so 40 + 858 + 2 = 900: the backslash and quote just fit
    // and all the y's fall away. The log goes into the JSON already escaped, so the pair parses
    // back to a single quote.
    const std::string log = std::string(858, 'x') + "\\\"" + std::string(400, 'y');
    runRelayJob(new RelayJob(job(server.url(), log)));
    const std::vector<Seen> seen = server.seen(1);
    ASSERT_EQ(seen.size(), 1u);
    nlohmann::json body;
    ASSERT_NO_THROW(body = nlohmann::json::parse(seen[0].body)) << seen[0].body;
    const std::string message = body["message"];
    // 899 bytes as sent: the escape pair that would have been split is left out whole.
    EXPECT_EQ(message, "In-Plugin Diagnostic Snapshot | Shield: " + std::string(858, 'x') + "\"");
}

// With the shipped time-outs (the window test of the relay's thread shortens them): the send
// gives up on a relay that takes the request and never answers, and the job ends.
TEST(RelayPost, ARelayThatNeverAnswersIsLeftOnTheTimeOut) {
    test::SilentRelay relay;
    // This fatal check has to precede the thread. Leaving the test while send is still joinable
    // would end the process, which is why the checks before the join are EXPECTs.
    ASSERT_GT(relay.port(), 0);
    // The send blocks while it waits for a reply, so it gets its own thread and this one plays the
    // relay's side.
    std::thread send([&] {
        runRelayJob(new RelayJob(job("http://127.0.0.1:" + std::to_string(relay.port()), "None")));
    });
    const std::string request = relay.takeRequest();
    EXPECT_EQ(request.rfind("POST /v1/feedback HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_TRUE(relay.clientGaveUp()) << "the send did not end its request";
    send.join();
}

TEST(RelayPost, OnlyHttpAndHttpsUrlsAreUsed) {
    RelayServer server;
    const std::string port = std::to_string(server.port());
    // All but the file URL carry the live server's port, so one used by mistake could show up in
    // the count. The last has a good scheme but a space after the port.
    for (const std::string& url : std::vector<std::string>{
             "ftp://127.0.0.1:" + port + "/", "file:///etc/passwd", "127.0.0.1:" + port,
             "gopher://127.0.0.1:" + port, "http://127.0.0.1:" + port + " /x"})
        runRelayJob(new RelayJob(job(url, "None")));
    // The one good URL last: once it arrived, whatever the bad ones did would have too.
    runRelayJob(new RelayJob(job(server.url(), "None")));
    EXPECT_EQ(server.seen(1).size(), 1u);
}

class RelayPressTest : public ::testing::Test {
protected:
    test::ConfigHome config;
    test::TempFolder home;
    // Declared after home because it is initialised from home's path; it is also destroyed first,
    // before the folder it points to.
    test::ScopedVariable homeVariable{"HOME", home.path()};
    static constexpr std::time_t kPress = 1796000000;

    // Must run before press(), which is where the URL is taken up. The folder is created first
    // because the test starts with a fresh configuration.
    void setRelayUrl(const std::string& url) {
        std::filesystem::create_directories(config.file("TavrenAudio"));
        test::writeFile(config.file("TavrenAudio/settings.ini"),
                        "[Updates]\nTunnelUrl=\n\n[Feedback]\nRelayUrl = " + url + "\n");
    }
    FeedbackPress press(std::time_t now) {
        FeedbackInputs inputs;
        inputs.reporter = {"TavrenGrind", "1.0.0"};
        inputs.stateJson = "{}";
        inputs.hostLabel = "VST2 Host";
        inputs.now = now;
        return captureFeedback(inputs);
    }
    std::string cooldown() const {
        return test::readFile(config.file("TavrenAudio/feedback_cooldown.dat"));
    }
};

TEST_F(RelayPressTest, WithoutARelayNothingIsSentButTheCooldownStarts) {
    // No settings file has been written, which counts as an empty relay URL. The press still uses
    // up the cooldown, as the recorded time shows.
    const FeedbackPress result = press(kPress);
    EXPECT_TRUE(result.relayUrlEmpty);
    EXPECT_TRUE(result.cooldown.allowed);
    EXPECT_EQ(cooldown(), std::to_string(kPress) + "\n");
    EXPECT_NE(
        result.message.find("• Diagnostics saved locally & ready to paste anywhere with Ctrl+V.\n"),
        std::string::npos);
}

TEST_F(RelayPressTest, OnePressSendsOnceAndAnHourLaterTheCooldownHolds) {
    RelayServer server;
    setRelayUrl(server.url("/ingest/here"));
    const FeedbackPress first = press(kPress);
    EXPECT_FALSE(first.relayUrlEmpty);
    EXPECT_NE(first.message.find("✓ Diagnostic ping sent privately to Tavren Audio Engineering "
                                 "(12h rate-limited).\n"),
              std::string::npos);
    // The press sends from a thread of its own, so the request has to be waited for.
    std::vector<Seen> seen = server.seen(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/v1/feedback");
    const auto body = nlohmann::json::parse(seen[0].body);
    EXPECT_EQ(body["id"], first.facts.id);
    EXPECT_EQ(body["machine_id"], machineId());

    const FeedbackPress second = press(kPress + 3600);
    EXPECT_FALSE(second.cooldown.allowed);
    // 12 hours are 43200 seconds; 43200 - 3600 = 39600, shown as 11h 0m.
    EXPECT_EQ(second.cooldown.secondsLeft, 39600);
    EXPECT_NE(second.message.find("next auto-send in 11h 0m)\n"), std::string::npos);
    // A refused press keeps the first press's time, so pressing again does not prolong the wait.
    EXPECT_EQ(cooldown(), std::to_string(kPress) + "\n");
    // A send made after the press's own thread started arrives alone.
    runRelayJob(new RelayJob(job(server.url(), "marker")));
    // The marker job skips the cooldown. Had the second press sent something as well, it could
    // take the marker's place or make a third entry.
    seen = server.seen(2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[1].body.find("marker"), std::string::npos);
}

} // namespace
} // namespace tavren
