// The relay's decisions without the network: the cooldown file, the machine identifier and the
// body it would send.
#include "feedback/relay.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace tavren {
namespace {

using test::readFile;

// Pins down the parts of the relay that can be checked from return values and one small file, with
// the clock passed in as a fixed time so that every expected number is exact. The cooldown tests
// seed or omit the file, call checkCooldown once per case and compare both the answer and what the
// file holds afterwards. The identifier and body tests call functions whose results depend on
// their arguments, or on the machine alone for machineId, and compare them with literal text or
// byte counts.
constexpr std::time_t kNow = 1796000000;
#ifdef _WIN32
constexpr const char* kLineEnd = "\r\n";
#else
constexpr const char* kLineEnd = "\n";
#endif

TEST(Cooldown, AllowsOncePerTwelveHoursAndRecordsTheAllowedPress) {
    struct Case {
        const char* name;
        // A case that expects a refusal must have content, since the file check below dereferences
        // it when the press is not allowed.
        std::optional<std::string> content; // none: no file
        bool allowed;
        std::int64_t secondsLeft;
    };
    // The time left is 43200 minus the age: 43200 - 3600 = 39600, and an age of 43199 leaves 1. At
    // exactly 43200 the press is allowed. Times in the future and content that is no positive
    // number allow it too, so a damaged file or a clock set back cannot lock the user out.
    const Case cases[] = {
        {"no file", std::nullopt, true, 0},
        {"an hour ago", std::to_string(kNow - 3600) + "\n", false, 39600},
        {"just now", std::to_string(kNow) + "\n", false, 43200},
        {"a second short of 12 hours", std::to_string(kNow - 43199) + "\n", false, 1},
        {"12 hours ago", std::to_string(kNow - 43200) + "\n", true, 0},
        {"in the future", std::to_string(kNow + 10) + "\n", true, 0},
        {"not a number", "soon\n", true, 0},
        {"empty", "", true, 0},
        {"zero", "0\n", true, 0},
        {"negative", "-5\n", true, 0},
    };
    for (const Case& c : cases) {
        test::TempFolder fresh;
        test::ScopedVariable roaming(test::roamingVariable(), fresh.path());
#ifdef _WIN32
        // The shell's per-user folder: under Wine the prefix's, whatever APPDATA says.
        const std::string folder = tavrenFolder();
#else
        const std::string folder = fresh.file("TavrenAudio");
        ASSERT_EQ(tavrenFolder(), folder);
#endif
        const std::string file = folder + "/feedback_cooldown.dat";
        std::filesystem::create_directories(folder);
        // Needed where the folder is not the fresh one: on Windows the cases share it, and the
        // previous case's file would still be there.
        std::filesystem::remove(file);
        if (c.content) test::writeFile(file, *c.content);
        const CooldownCheck check = checkCooldown(kNow);
        EXPECT_EQ(check.allowed, c.allowed) << c.name;
        EXPECT_EQ(check.secondsLeft, c.secondsLeft) << c.name;
        // An allowed press writes its own time; a refused one leaves the file as it was.
        // The file is text: the system's own line end.
        EXPECT_EQ(readFile(file), c.allowed ? std::to_string(kNow) + kLineEnd : *c.content)
            << c.name;
    }
}

#ifndef _WIN32
// (Windows always has the shell's per-user folder.)
TEST(CooldownWithoutFolder, AlwaysAllowsAndWritesNothing) {
    test::NoRoamingFolder none;
    // Both presses carry the same time. With a folder the second would be refused with 43200
    // seconds left; here nothing could be recorded, so it passes.
    for (int press = 0; press < 2; ++press) {
        const CooldownCheck check = checkCooldown(kNow);
        EXPECT_TRUE(check.allowed);
        EXPECT_EQ(check.secondsLeft, 0);
    }
}
#endif

// The digits were worked out separately from the algorithm's description (FNV-1a, the second
// mix and SplitMix64 over salt + identifier + "|%08X" serial).
TEST(MachineId, MatchesDigitsComputedIndependently) {
    struct Case {
        const char* salt;
        const char* guid;
        std::optional<std::uint32_t> serial;
        const char* digits;
    };
    // The first and fourth cases differ just in having no serial or a serial of 0, and their
    // digits differ: a missing serial must not be treated as zero. The last case changes the salt.
    const Case cases[] = {
        {"TavrenGrind-diagnostics-2026-v1|", "", std::nullopt, "fde20bec338a60c4e1657319"},
        {"TavrenGrind-diagnostics-2026-v1|", "4c4c4544-0042-3510-8052-b4c04f4e3732", 0x1A2B3C4Du,
         "57780c7b4e1794d819b72fdb"},
        {"TavrenGrind-diagnostics-2026-v1|", "0d3f1e0c9a8b4f6e8d7c6b5a49382716", std::nullopt,
         "753d855c07ff296703882f60"},
        {"TavrenGrind-diagnostics-2026-v1|", "", 0u, "82ffee57e934be0d066603f1"},
        {"TavrenGrind-diagnostics-2026-v1|", "x", 0xFFFFFFFFu, "9a51895c2a509260d3a55ebe"},
        {"0123456789abcdefghijklmnopqrstu|", "abc", 0xDEADBEEFu, "ebd990fce9ab2cf0bf0714d4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(machineIdFrom(c.salt, c.guid, c.serial), c.digits) << c.guid;
}

TEST(MachineId, IsTheSameTwentyFourDigitsOnEveryCall) {
    const std::string id = machineId();
    ASSERT_EQ(id.size(), 24u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    for (int call = 0; call < 3; ++call)
        EXPECT_EQ(machineId(), id);
}

// The relay URL and the send permission stay at their defaults, because these jobs are turned into
// a body and not sent.
RelayJob job(const std::string& shieldLog) {
    RelayJob j;
    j.plugin = "TavrenGrind";
    j.version = "1.0.0";
    j.host = "VST2 Host";
    j.machineId = "0123456789abcdef01234567";
    j.reportId = "TavrenGrind_20261207_071420";
    j.shieldLog = shieldLog;
    return j;
}

TEST(RelayBody, IsOneLineOfJsonInTheFixedOrder) {
    // Comparing the whole string fixes the key order and the absence of spaces, which a parsed
    // comparison would miss. The category is a constant, not taken from the job.
    EXPECT_EQ(relayBody(job("None (Zero Faults)")),
              "{\"id\":\"TavrenGrind_20261207_071420\",\"machine_id\":\"0123456789abcdef01234567\","
              "\"plugin\":\"TavrenGrind\",\"version\":\"1.0.0\",\"category\":\"BUG REPORT\","
              "\"host\":\"VST2 Host\",\"message\":\"In-Plugin Diagnostic Snapshot | Shield: None "
              "(Zero Faults)\"}");
}

TEST(RelayBody, MessageIsCutAtNineHundredBytesAndStaysValidJson) {
    const std::string prefix = "In-Plugin Diagnostic Snapshot | Shield: ";
    struct Case {
        const char* name;
        std::string log;
        std::size_t messageBytes; // of the raw (escaped) message text
    };
    // 900 - 40 = 860 bytes of the log fit.
    const Case cases[] = {
        {"exactly 900", std::string(860, 'a'), 900},
        {"longer, plain", std::string(2000, 'b'), 900},
        {"escape pair across the cut", std::string(859, 'c') + "\\\"" + std::string(50, 'd'), 899},
        {"escaped backslash ends at the cut", std::string(858, 'e') + "\\\\" + "tail", 900},
        {"line feed escape across the cut", std::string(859, 'f') + "\\n" + "more", 899},
    };
    for (const Case& c : cases) {
        const std::string body = relayBody(job(c.log));
        nlohmann::json parsed;
        ASSERT_NO_THROW(parsed = nlohmann::json::parse(body)) << c.name;
        const std::string tail = "\"}";
        const std::size_t start = body.find(prefix);
        ASSERT_NE(start, std::string::npos);
        // Measured on the raw body, since parsing would turn each escape pair into one character.
        // This works because the message is the last field, followed by just the quote and brace.
        EXPECT_EQ(body.size() - tail.size() - start, c.messageBytes) << c.name;
        EXPECT_EQ(body.compare(start, prefix.size() + 10, prefix + c.log.substr(0, 10)), 0)
            << c.name;
    }
}

} // namespace
} // namespace tavren
