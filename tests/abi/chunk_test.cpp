/*
 * Checks the state chunk through the loaded plug-in's dispatcher: the text effGetChunk gives, what
 * effSetChunk accepts, and how a saved state comes back. A chunk is a fixed prefix, a program
 * number, a colon and up to 26 comma-ended values whose position is the parameter index. Most
 * tests send a text and then compare the answer, the current program and the parameters. Where
 * leftovers from an earlier chunk would blur the result, a second instance is loaded.
 */
#include "tests/abi/plugin_fixture.h"

#include "platform/guarded_pages.h"

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace tavren::test {
namespace {

using ChunkTest = LoadedPlugin;

// Program 0 as a chunk, with each value printed to six decimals. Other tests lean on it too: the
// third value, 0.250000, is the Gate that a shorter chunk must leave alone.
const std::string kFreshChunk =
    "TAVRENGRIND_V1:0:0.680000,0.333333,0.250000,0.580000,0.530261,0.339838,0.140000,0.150000,"
    "0.500000,0.000000,0.000000,0.166667,0.563705,0.000000,0.350000,0.850000,0.480000,0.180000,"
    "0.150000,0.887955,0.360000,0.000000,0.650000,1.000000,0.600000,0.000000,";

std::array<float, 26> parameters(host::HostedPlugin& plugin) {
    std::array<float, 26> values{};
    for (int i = 0; i < 26; ++i)
        values[static_cast<std::size_t>(i)] = plugin.getParameter(i);
    return values;
}

TEST_F(ChunkTest, FreshInstanceGivesTheFactoryLine) {
    ASSERT_EQ(kFreshChunk.size(), 251u);
    EXPECT_EQ(plugin->chunk(), kFreshChunk);
}

// The length follows from the format: 15 prefix characters, one program digit and a colon make 17,
// and 26 values of nine characters (0.680000 and its comma) make 234, so 251 in all. Programs 10
// to 29 need a second digit, hence 252.
TEST_F(ChunkTest, EveryValueTakesNineCharacters) {
    for (int p = 0; p < 30; ++p) {
        plugin->dispatch(vst::effSetProgram, 0, p);
        const std::string chunk = plugin->chunk();
        EXPECT_EQ(chunk.size(), p < 10 ? 251u : 252u) << "program " << p << ": " << chunk;
        EXPECT_EQ(chunk.find('-'), std::string::npos) << "no -0 in program " << p << ": " << chunk;
    }
}

struct ApplyCase {
    const char* name;
    std::string text;
    bool accepted;
    int program;                            // expected current program afterwards
    std::vector<std::pair<int, float>> set; // parameters that must change, with their values
};

// Only the prefix decides acceptance; it must match exactly, colon included. After it, each
// damaged field is handled alone: 1.7 clamps to 1, -3 to 0, while abc, nan, inf and the
// overflowing 1e999 become 0 and still use up their position. An unusable program number ends at
// 0, which is also where a fresh instance starts, and the values behind it are still read.
TEST_F(ChunkTest, ApplyToleratesDamageAfterThePrefix) {
    const std::vector<ApplyCase> cases = {
        {"one value", "TAVRENGRIND_V1:3:0.5,", true, 3, {{Drive, 0.5f}}},
        {"unknown program",
         "TAVRENGRIND_V1:99:0.1,0.2,",
         true,
         0,
         {{Drive, 0.1f}, {DrvMode, 0.2f}}},
        {"program only", "TAVRENGRIND_V1:2", true, 2, {}},
        {"clamped and unreadable",
         "TAVRENGRIND_V1:0:1.7,-3,abc,",
         true,
         0,
         {{Drive, 1.0f}, {DrvMode, 0.0f}, {Gate, 0.0f}}},
        {"negative program", "TAVRENGRIND_V1:-1:0.25,", true, 0, {{Drive, 0.25f}}},
        {"spaces and signs",
         "TAVRENGRIND_V1: +4: 0.75,\t+0.125,",
         true,
         4,
         {{Drive, 0.75f}, {DrvMode, 0.125f}}},
        {"no program number", "TAVRENGRIND_V1::0.3,", true, 0, {{Drive, 0.3f}}},
        {"non-finite values",
         "TAVRENGRIND_V1:0:nan,inf,1e999,",
         true,
         0,
         {{Drive, 0.0f}, {DrvMode, 0.0f}, {Gate, 0.0f}}},
        {"huge program number",
         "TAVRENGRIND_V1:99999999999999999999:0.4,",
         true,
         0,
         {{Drive, 0.4f}}},
        {"no comma after last",
         "TAVRENGRIND_V1:1:0.2,0.3",
         true,
         1,
         {{Drive, 0.2f}, {DrvMode, 0.3f}}},
        {"prefix only", "TAVRENGRIND_V1:", true, 0, {}},
        {"version 2", "TAVRENGRIND_V2:3:0.5,", false, 0, {}},
        {"lower case", "tavrengrind_v1:3:0.5,", false, 0, {}},
        {"fourteen bytes", "TAVRENGRIND_V1", false, 0, {}},
        {"empty", "", false, 0, {}},
    };
    for (const ApplyCase& c : cases) {
        // A new instance for each case, so that neither the program nor a value left by the
        // previous text can make a case pass.
        host::HostedPlugin fresh(host::defaultPluginPath());
        ASSERT_TRUE(fresh.loaded());
        const auto before = parameters(fresh);
        // The empty text goes straight to the dispatcher with a byte count of 0 and a valid
        // pointer, so the count alone must cause the refusal.
        const bool ok = c.text.empty()
                            ? fresh.dispatch(vst::effSetChunk, 0, 0, const_cast<char*>("")) == 1
                            : fresh.setChunk(c.text);
        EXPECT_EQ(ok, c.accepted) << c.name;
        EXPECT_EQ(fresh.dispatch(vst::effGetProgram), c.program) << c.name;
        // Starts from all 26 values and overwrites the listed ones, so a parameter that changes
        // without being listed fails the case. This also shows that the program number in a chunk
        // does not load that program's own values: "program only" expects no change.
        auto expected = before;
        for (const auto& [index, value] : c.set)
            expected[static_cast<std::size_t>(index)] = value;
        EXPECT_EQ(parameters(fresh), expected) << c.name;
    }
}

TEST_F(ChunkTest, ExtraValuesBeyondTheLastParameterAreIgnored) {
    // Sends 40 values where 26 exist; the last 14 must neither be stored nor make the chunk
    // invalid.
    std::string text = "TAVRENGRIND_V1:5:";
    for (int i = 0; i < 40; ++i)
        text += "0.5,";
    EXPECT_TRUE(plugin->setChunk(text));
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(plugin->getParameter(i), 0.5f);
    EXPECT_EQ(plugin->dispatch(vst::effGetProgram), 5);
}

TEST_F(ChunkTest, ApplyReadsOnlyTheCountedBytes) {
    // The counted bytes end in the middle of a longer text: what follows must not be read.
    const std::string text = "TAVRENGRIND_V1:1:0.25,0.75,0.9,";
    // 25 bytes, ending inside the second value: 0.75 is cut to 0.7. Reading one byte too many
    // would give 0.75, and reading on to the end would put 0.9 into Gate.
    const std::size_t count = std::string("TAVRENGRIND_V1:1:0.25,0.7").size();
    EXPECT_EQ(plugin->dispatch(vst::effSetChunk, 0, static_cast<vst::intptr>(count),
                               const_cast<char*>(text.data())),
              1);
    EXPECT_EQ(plugin->getParameter(Drive), 0.25f);
    EXPECT_FLOAT_EQ(plugin->getParameter(DrvMode), 0.7f);
    EXPECT_EQ(plugin->getParameter(Gate), 0.25f) << "Gate keeps program 0's value";
}

// The chunk's last byte is the last readable byte of the address space around it: any read past
// the count faults.
TEST_F(ChunkTest, ApplyNeverReadsPastTheCountAtAPageEnd) {
    platform::GuardedPages pages = platform::allocateGuardedPages(1);
    ASSERT_NE(pages.data, nullptr);
    // Each text ends where a parser is tempted to look one byte further: within a fraction, after
    // the program digit, right after the prefix, in trailing spaces, and at an exponent letter
    // without its digits.
    const std::string texts[] = {"TAVRENGRIND_V1:7:0.125,0.5", "TAVRENGRIND_V1:7",
                                 "TAVRENGRIND_V1:", "TAVRENGRIND_V1:7:0.125,   ",
                                 "TAVRENGRIND_V1:7:0.125,0.5e"};
    for (const std::string& text : texts) {
        // Places the text flush against the end of the readable memory. No terminating zero is
        // copied, so the count is the only thing that marks the end.
        char* at = pages.data + pages.size - text.size();
        std::memcpy(at, text.data(), text.size());
        EXPECT_EQ(plugin->dispatch(vst::effSetChunk, 0, static_cast<vst::intptr>(text.size()), at),
                  1)
            << text;
        // The order of the texts matters: the bare prefix names no program, and 7 is expected
        // there because the texts before it already selected it.
        EXPECT_EQ(plugin->dispatch(vst::effGetProgram), 7) << text;
    }
    EXPECT_EQ(plugin->getParameter(Drive), 0.125f);
    // The checks in the loop are EXPECT, not ASSERT, so a failing text does not leave the test
    // before the pages are released.
    platform::releaseGuardedPages(pages);
}

TEST_F(ChunkTest, RoundTripRestoresEveryValueAndTheProgram) {
    // A fixed seed, so a failing trial comes back with the same values on the next run.
    std::mt19937 random(20261125);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int trial = 0; trial < 50; ++trial) {
        // 50 trials over 30 programs: each is used at least once, the first 20 twice. The random
        // values must come after this call, since selecting a program replaces the parameters.
        plugin->dispatch(vst::effSetProgram, 0, trial % 30);
        for (int i = 0; i < 26; ++i)
            plugin->setParameter(i, unit(random));
        const auto saved = parameters(*plugin);
        const std::string chunk = plugin->chunk();

        host::HostedPlugin restored(host::defaultPluginPath());
        ASSERT_TRUE(restored.setChunk(chunk));
        EXPECT_EQ(restored.dispatch(vst::effGetProgram), trial % 30);
        // "%.6f" keeps six decimals and the text is read back as a float, so a value can land a
        // little more than half a unit of the sixth decimal away: 0.3606425 comes back as
        // 0.36064199, 5.1e-7 from where it was. 5.3e-7 bounds that with a float step to spare.
        for (int i = 0; i < 26; ++i)
            EXPECT_NEAR(restored.getParameter(i), saved[static_cast<std::size_t>(i)], 5.3e-7)
                << "param " << i << " in " << chunk;
        // The values may shift slightly on the first save, but saving the restored state must give
        // the same text again, so repeated saves do not drift.
        EXPECT_EQ(restored.chunk(), chunk);
    }
}

TEST_F(ChunkTest, RejectedChunksChangeNothing) {
    // Program 9 differs from the program 1 named in the refused texts, so applying even their
    // program number would show up in the final comparison.
    plugin->dispatch(vst::effSetProgram, 0, 9);
    const std::string before = plugin->chunk();
    // The text itself has a valid prefix; the zero count here and the negative one below are what
    // must get it refused.
    EXPECT_EQ(plugin->dispatch(vst::effSetChunk, 0, 0, const_cast<char*>("TAVRENGRIND_V1:1:")), 0);
    EXPECT_EQ(plugin->dispatch(vst::effSetChunk, 0, -3, const_cast<char*>("TAVRENGRIND_V1:1:")), 0);
    EXPECT_FALSE(plugin->setChunk("GARBAGE_GARBAGE_GARBAGE"));
    EXPECT_EQ(plugin->chunk(), before);
}

} // namespace
} // namespace tavren::test
