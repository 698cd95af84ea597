// The manifest reader's conversions, which the release repository's manifests are written for.
#include "update/manifest_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using TavrenUpdateShield::parseBuildNumber;
using TavrenUpdateShield::parseVersionTriple;
using TavrenUpdateShield::readManifestValue;

TEST(ManifestReader, VersionTriples) {
    struct Case {
        const char* text;
        std::array<std::int32_t, 3> parts;
    };
    // Leading blanks and the letter v are skipped in either case, even when repeated. An empty
    // part counts as zero and reading goes on, so "1..3" gives 1, 0, 3, but a letter inside a part
    // ends the reading, so "1.2b.3" loses its 3. 4294967297 is 2^32 + 1 and wraps to 1.
    const Case cases[] = {
        {"1.2.3", {1, 2, 3}},      {"v1.0.1", {1, 0, 1}},
        {"V 2.5", {2, 5, 0}},      {" vv3", {3, 0, 0}},
        {"1.2.3-beta", {1, 2, 3}}, {"1.2b.3", {1, 2, 0}},
        {"", {0, 0, 0}},           {"beta", {0, 0, 0}},
        {"1..3", {1, 0, 3}},       {"1.2.3.4", {1, 2, 3}},
        {"1.", {1, 0, 0}},         {"4294967297.1", {1, 1, 0}}, // wraps as 32-bit arithmetic does
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseVersionTriple(c.text), c.parts) << c.text;
}

TEST(ManifestReader, BuildNumbersConvertAsStrtoulDoesIn32Bits) {
    struct Case {
        const char* text;
        std::uint32_t value;
    };
    // Too large a number stops at 4294967295, while a minus sign wraps: 4294967296 - 20261125 =
    // 4274706171.
    const Case cases[] = {
        {"20261125", 20261125u},
        {"  42", 42u},
        {"+7", 7u},
        {"12abc", 12u},
        {"abc", 0u},
        {"", 0u},
        {"4294967295", 4294967295u},
        {"4294967296", 4294967295u},
        {"-1", 4294967295u},
        {"-20261125", 4274706171u},
        {"-", 0u},
        {"00000000000000000000000000001", 1u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseBuildNumber(c.text), c.value) << c.text;
}

TEST(ManifestReader, ValueEndsAtItsFirstDelimiterAndNeedsOne) {
    struct Case {
        const char* text;
        const char* value;
    };
    // Backslashes have no special meaning, so the value of "a\"b" ends at the inner quote and
    // keeps the backslash. An unquoted 42 with nothing behind it gives an empty value, since no
    // delimiter closes it.
    const Case cases[] = {
        {R"("k": "v")", "v"},    {R"("k":42,)", "42"},      {R"("k":42})", "42"},
        {"\"k\":\n \"v\r", "v"}, {R"("k": "a\"b")", "a\\"}, {R"("k": 42)", ""},
        {R"("k" "v")", ""},      {R"("k":   )", ""},        {R"("kk": "v")", ""},
        {R"("k":"")", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readManifestValue(c.text, 0, "k"), c.value) << c.text;
}

} // namespace
