// The relay's POST over WinHTTP, received by a relay on the Linux side of Wine (its port in
// TAVREN_RELAY_SERVER): the path, the headers and the body as they arrive.
#include "feedback/relay.h"
#include "platform/http.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tavren {
namespace {

TEST(RelayPostWin32, ReachesTheRelayWithItsPathHeadersAndBody) {
    const char* port = std::getenv("TAVREN_RELAY_SERVER");
    ASSERT_TRUE(port != nullptr && *port != '\0') << "no relay server beside the test";
    const std::string base = "http://127.0.0.1:" + std::string(port);
    RelayJob job;
    job.plugin = "TavrenGrind";
    job.version = "1.0.0";
    job.host = "VST2 Host";
    job.relayUrl = base + "/own/path";
    job.machineId = machineId();
    job.reportId = "TavrenGrind_20261207_071420";
    job.shieldLog = "None (Zero Faults)";
    job.sendAllowed = true;
    const std::string body = relayBody(job);
    runRelayJob(new RelayJob(job));
    std::string log;
    ASSERT_TRUE(platform::httpGetText(base + "/log", log));
    EXPECT_EQ(log, "/v1/feedback\tapplication/json\tTavrenAudioSuite\tTavrenAudioSuite/1.0\t" +
                       body + "\n");
}

} // namespace
} // namespace tavren
