// Whatever arrives — non-finite, huge or denormal samples, NaN parameters, odd block sizes, odd
// buffer arrangements — the engine writes finite samples within +-1.5 and comes back to normal.
#include "tests/dsp/dsp_test_support.h"

#include "plugin/programs.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tavren {
namespace {

using test::EngineRig;
using test::StereoBuffer;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Index of the first sample that is not finite or beyond the limit, or -1.
long firstBad(const std::vector<float>& x) {
    // The finite test is needed beside the range test, because a NaN compares false with 1.5 and
    // would pass it; a sample of exactly 1.5 is still accepted.
    for (std::size_t i = 0; i < x.size(); ++i)
        if (!std::isfinite(x[i]) || std::fabs(x[i]) > 1.5f) return static_cast<long>(i);
    return -1;
}

void expectSane(const StereoBuffer& out, const std::string& what) {
    // A channel with nothing wrong gives -1, so the larger index belongs to a bad sample. The
    // streamed text is evaluated on failure alone, so a passing check dumps no audio.
    const long l = firstBad(out.left), r = firstBad(out.right);
    EXPECT_TRUE(l < 0 && r < 0) << what << ": sample " << std::max(l, r) << " in "
                                << test::dumpAudio("insane_output", out, 48000);
}

// Every factory program plus the heaviest settings.
std::vector<std::pair<std::string, std::array<float, kParamCount>>> settings() {
    std::vector<std::pair<std::string, std::array<float, kParamCount>>> all;
    for (const ProgramRecord& p : buildFactoryPrograms())
        all.emplace_back(p.name, p.values);
    // The first program is the base, so parameters not set below keep its values; the program list
    // must therefore not be empty.
    auto worst = all.front().second;
    for (const int id : {Sub1Oct, Sub2Oct, OctUp, Jitter, AAlias, DiveLnk, Reso, Drive})
        worst[static_cast<std::size_t>(id)] = 1.0f;
    // A choice of four spread over 0 to 1 puts FOLD, the second, at one third.
    worst[DrvMode] = 1.0f / 3.0f;
    worst[FltMode] = 1.0f;
    worst[DiveAmt] = 0.7f;
    worst[Output] = 1.0f;
    all.emplace_back("all voices, FOLD, FORMANT, full resonance", worst);
    return all;
}

// Noise in which each channel, independently of the other, has about one sample in seven replaced
// by a special value. The seed fixes both the noise and the replacements, so a failing buffer can
// be made again.
StereoBuffer hostileInput(int frames, std::uint32_t seed) {
    StereoBuffer b = test::noise(frames, 1.0f, seed);
    // FLT_MAX passes a test for infinity, yet doubling or squaring it overflows; 1e-40 and -1e-42
    // lie below FLT_MIN, the smallest normal float.
    const float specials[] = {kNaN,   kInf,    -kInf,   1e30f, -1e30f, FLT_MAX, -FLT_MAX,
                              1e-40f, -1e-42f, FLT_MIN, 0.0f,  4.0f,   -4.0f};
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(specials) - 1);
    std::uniform_int_distribution<int> every(0, 6);
    for (std::size_t i = 0; i < b.frames(); ++i) {
        if (every(rng) == 0) b.left[i] = specials[pick(rng)];
        if (every(rng) == 0) b.right[i] = specials[pick(rng)];
    }
    return b;
}

TEST(EngineRobustness, HostileInputGivesSaneOutputAndTheEngineRecovers) {
    for (const auto& [name, values] : settings()) {
        // A new engine for each setting keeps damage done by one from showing up under the name of
        // the next.
        EngineRig rig(48000.0);
        for (int i = 0; i < kParamCount; ++i)
            rig.set(i, values[static_cast<std::size_t>(i)]);
        rig.engine->requestMidiDive();
        expectSane(rig.run(hostileInput(24000, 11), 333), name);
        // A second of silence lets the envelopes fall back; then audio sounds again.
        rig.runSilence(48000);
        const StereoBuffer after = rig.run(test::noise(9600, 0.5f, 12));
        expectSane(after, name + " after");
        // An engine with a NaN stuck in its state that merely muted it would still write finite
        // samples, so the level is checked as well.
        EXPECT_GT(test::rmsOf(after.left), 1e-3) << name << ": the engine did not recover";
    }
}

TEST(EngineRobustness, DenormalInputStaysCheap) {
    // Flushed for the block: a denormal-only input is silence to every stage.
    EngineRig rig(48000.0);
    rig.loadProgram(0);
    const StereoBuffer tiny = test::constant(4800, 1e-40f, -1e-41f);
    const StereoBuffer out = rig.run(tiny);
    expectSane(out, "denormal");
    // 1e-40 is not zero, so an exact 0 in the input peak shows that the flush comes before the
    // measurement.
    EXPECT_EQ(rig.engine->analysis.peakInL.load(), 0.0f);
}

TEST(EngineRobustness, NanAndOutOfRangeParameterValues) {
    const float bad[] = {kNaN, kInf, -kInf, -1.0f, 2.0f, 1e30f};
    for (const float value : bad) {
        EngineRig rig(48000.0);
        rig.loadProgram(0);
        for (int i = 0; i < kParamCount; ++i)
            rig.set(i, value);
        const StereoBuffer out = rig.run(test::noise(4800, 0.5f, 3));
        expectSane(out, "parameter value " + std::to_string(value));
        // Back to a program, the engine sounds again: no smoother kept the bad value.
        rig.loadProgram(0);
        rig.runSilence(24000);
        const StereoBuffer after = rig.run(test::noise(4800, 0.5f, 4));
        EXPECT_GT(test::rmsOf(after.left), 1e-3) << value;
        // A NaN in a recursive smoother feeds back into itself, so no later target would bring the
        // value back.
        EXPECT_TRUE(std::isfinite(rig.engine->smoothed.driveSmoothed));
    }
}

// Block sizes from 1 to 8192 in random order, with every buffer arrangement a host may use.
TEST(EngineRobustness, RandomBlockSizesAndBufferArrangements) {
    std::mt19937 rng(21);
    std::uniform_int_distribution<int> size(1, 8192);
    std::uniform_int_distribution<int> arrangement(0, 5);
    EngineRig rig(44100.0);
    rig.loadProgram(16);
    // 8192 is the largest block drawn, so one set of buffers holds each size.
    std::vector<float> l(8192), r(8192), ol(8192), orr(8192);
    for (int block = 0; block < 120; ++block) {
        // The first two blocks are pinned to the extremes, 1 and 8192 frames; the rest are drawn.
        const int n = block < 8 ? (block == 0 ? 1 : block == 1 ? 8192 : size(rng)) : size(rng);
        const StereoBuffer in = hostileInput(n, static_cast<std::uint32_t>(block));
        // The buffers are refilled for each block, because the in-place arrangement lets the
        // engine write over its input.
        std::copy(in.left.begin(), in.left.end(), l.begin());
        std::copy(in.right.begin(), in.right.end(), r.begin());
        const float* inputs[2] = {l.data(), r.data()};
        float* outputs[2] = {ol.data(), orr.data()};
        const int a = arrangement(rng);
        if (a == 1) { // in place
            outputs[0] = l.data();
            outputs[1] = r.data();
        } else if (a == 2) { // one buffer for both outputs
            outputs[1] = outputs[0];
        } else if (a == 3) { // no right output
            outputs[1] = nullptr;
        } else if (a == 4) { // no right input
            inputs[1] = nullptr;
        }
        if (block % 17 == 0) rig.engine->requestEditorDive();
        // Arrangement 5 withholds the whole array of inputs, where 4 leaves out just the right
        // pointer; 0 is the plain case of four separate buffers.
        rig.engine->processBlock(a == 5 ? nullptr : inputs, outputs, n, rig.params, 120.0,
                                 block % 23 == 0);
        StereoBuffer written(static_cast<std::size_t>(n));
        std::copy(outputs[0], outputs[0] + n, written.left.begin());
        if (outputs[1] != nullptr) std::copy(outputs[1], outputs[1] + n, written.right.begin());
        expectSane(written, "block " + std::to_string(block) + " of " + std::to_string(n) +
                                " frames, arrangement " + std::to_string(a));
        // One engine runs through all blocks, so a bad state could fail the later ones too;
        // stopping keeps the first report readable.
        if (HasFailure()) return;
    }
}

// Random automation of every parameter at random block sizes, random dives and the occasional
// sample-rate change. TAVREN_SOAK_SECONDS sets the length (3600 for the full hour).
TEST(EngineSoak, RandomAutomationNeverProducesAnInsaneSample) {
    // Counts seconds of rendered audio, not time elapsed.
    double seconds = 20.0;
    if (const char* env = std::getenv("TAVREN_SOAK_SECONDS")) seconds = std::atof(env);
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> size(1, 4096);
    const double rates[] = {44100.0, 48000.0, 88200.0, 96000.0, 8000.0, 192000.0};
    EngineRig rig(48000.0);
    double rendered = 0.0;
    double sampleRate = 48000.0;
    std::vector<float> ol(4096), orr(4096);
    StereoBuffer source = test::noise(48000, 0.9f, 99);
    std::size_t cursor = 0;
    long blocks = 0;
    while (rendered < seconds) {
        const int n = size(rng);
        // Automation: a few parameters jump each block, choice parameters included.
        for (int k = 0; k < 3; ++k)
            rig.set(static_cast<int>(unit(rng) * 25.999f), unit(rng));
        if (unit(rng) < 0.01f) rig.engine->requestMidiDive();
        if (unit(rng) < 0.01f) rig.engine->requestEditorDive();
        // Blocks average about 2048 frames, so 20 s at 48 kHz is some 470 blocks; at one chance in
        // a thousand, rate changes belong mostly to longer runs.
        if (unit(rng) < 0.001f) {
            // A factor just below 6 truncates to an index from 0 to 5 even for a draw at the very
            // top of the range; 25.999 does the same for the 26 parameters.
            sampleRate = rates[static_cast<std::size_t>(unit(rng) * 5.999f)];
            rig.engine->setSampleRate(sampleRate);
        }
        // The one-second source loops: it rewinds before a block would read past its end, and the
        // largest block, 4096 frames, fits into its 48000.
        if (cursor + static_cast<std::size_t>(n) > source.frames()) cursor = 0;
        // About one block in twenty comes eight times louder, so a 0.9 peak arrives as 7.2.
        const float gain = unit(rng) < 0.05f ? 8.0f : 1.0f;
        StereoBuffer in(static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < in.frames(); ++i) {
            in.left[i] = gain * source.left[cursor + i];
            in.right[i] = gain * source.right[cursor + i];
        }
        cursor += static_cast<std::size_t>(n);
        const float* inputs[2] = {in.left.data(), in.right.data()};
        float* outputs[2] = {ol.data(), orr.data()};
        const double tempo = 20.0 + 330.0 * static_cast<double>(unit(rng));
        rig.engine->processBlock(inputs, outputs, n, rig.params, tempo, false);
        for (int i = 0; i < n; ++i) {
            const auto si = static_cast<std::size_t>(i);
            if (!std::isfinite(ol[si]) || !std::isfinite(orr[si]) || std::fabs(ol[si]) > 1.5f ||
                std::fabs(orr[si]) > 1.5f) {
                StereoBuffer bad(static_cast<std::size_t>(n));
                std::copy(ol.begin(), ol.begin() + n, bad.left.begin());
                std::copy(orr.begin(), orr.begin() + n, bad.right.begin());
                // FAIL returns from the test, so the dump holds the first bad block.
                FAIL() << "block " << blocks << " sample " << i << " at " << rendered << " s: "
                       << test::dumpAudio("soak_block", bad, static_cast<int>(sampleRate));
            }
        }
        // Divided by the rate this block ran at, so the total stays right across rate changes.
        rendered += n / sampleRate;
        ++blocks;
    }
    RecordProperty("renderedSeconds", std::to_string(rendered));
}

} // namespace
} // namespace tavren
