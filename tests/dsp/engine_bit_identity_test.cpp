// The engine's exact output for a table of settings, signals, block sizes and sample rates,
// kept as hashes of the output bits. The per-sample work may be rearranged for speed, but the
// sound must not move by a single bit; a mismatch writes the offending render to a file.
#include "dsp/params.h"
#include "plugin/programs.h"
#include "reference_engine.h"
#include "tests/dsp/dive_schedule.h"
#include "tests/dsp/dsp_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tavren::test {
namespace {

constexpr int kWorstCase = -1;

// All octave voices at 1, FOLD, FORMANT, MU-LAW, jitter and anti-alias on, dive linked.
void loadWorstCase(EngineRig& rig) {
    rig.loadProgram(0);
    rig.set(DrvMode, 1.0f / 3.0f);
    rig.set(Drive, 1.0f);
    rig.set(FltMode, 1.0f);
    rig.set(Sub1Oct, 1.0f);
    rig.set(Sub2Oct, 1.0f);
    rig.set(OctUp, 1.0f);
    rig.set(Jitter, 1.0f);
    rig.set(AAlias, 1.0f);
    rig.set(CrsMode, 0.5f);
    rig.set(Rate, 0.6f);
    rig.set(DiveSpd, 1.0f);
    rig.set(DiveLnk, 1.0f);
    rig.set(DiveSt, 0.0f);
    rig.set(SubKeep, 1.0f);
}

enum class Signal { BassAndNoise, Sweep, LoudNoise };

StereoBuffer makeSignal(Signal kind, int frames, double rate) {
    switch (kind) {
    case Signal::BassAndNoise: {
        StereoBuffer b = sine(frames, rate, 55.0, 0.5f);
        const StereoBuffer n = noise(frames, 0.2f, 777u);
        for (std::size_t i = 0; i < b.frames(); ++i) {
            b.left[i] += n.left[i];
            b.right[i] = 0.7f * b.right[i] - n.right[i];
        }
        return b;
    }
    case Signal::Sweep: {
        StereoBuffer b(static_cast<std::size_t>(frames));
        double phase = 0.0;
        for (std::size_t i = 0; i < b.frames(); ++i) {
            const double hz = 30.0 * std::pow(400.0, static_cast<double>(i) / frames);
            phase += 2.0 * M_PI * hz / rate;
            b.left[i] = static_cast<float>(0.8 * std::sin(phase));
            b.right[i] = static_cast<float>(0.6 * std::cos(1.01 * phase));
        }
        return b;
    }
    case Signal::LoudNoise:
        return noise(frames, 1.5f, 4242u);
    }
    return StereoBuffer{};
}

std::uint64_t hashOf(const StereoBuffer& b) {
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int k = 0; k < 4; ++k) {
            h ^= (bits >> (8 * k)) & 0xffu;
            h *= 1099511628211ull;
        }
    };
    for (std::size_t i = 0; i < b.frames(); ++i) {
        mix(b.left[i]);
        mix(b.right[i]);
    }
    return h;
}

void loadSetting(EngineRig& rig, int setting) {
    if (setting == kWorstCase)
        loadWorstCase(rig);
    else
        rig.loadProgram(setting);
}

// Renders 0.4 s in blocks under the dive schedule of tests/dsp/dive_schedule.h.
StereoBuffer render(int setting, Signal kind, int blockFrames, double rate) {
    EngineRig rig(rate);
    loadSetting(rig, setting);
    const StereoBuffer input = makeSignal(kind, static_cast<int>(rate * 0.4), rate);
    StereoBuffer out(input.frames());
    engine_schedule::renderWithDives(*rig.engine, rig.params, input.left.data(), input.right.data(),
                                     out.left.data(), out.right.data(), input.frames(), blockFrames,
                                     128.0);
    return out;
}

struct Case {
    int setting; // factory program index, or kWorstCase
    Signal signal;
    int blockFrames;
    double rate;
};

// Every program once, each with its own signal, block size and rate, and the worst case under
// every block size and rate.
std::vector<Case> cases() {
    std::vector<Case> all;
    const Signal signals[] = {Signal::BassAndNoise, Signal::Sweep, Signal::LoudNoise};
    const int blocks[] = {1, 37, 512, 4096};
    const double rates[] = {44100.0, 48000.0, 96000.0};
    for (int p = 0; p < 30; ++p)
        all.push_back({p, signals[p % 3], blocks[p % 4], rates[(p / 4) % 3]});
    for (const int b : blocks)
        for (const double r : rates)
            all.push_back({kWorstCase, signals[(b + static_cast<int>(r)) % 3], b, r});
    return all;
}

// The output bits of the engine, case by case (order of cases()).
const std::uint64_t kExpected[] = {
#include "tests/dsp/engine_bit_identity_hashes.inc"
};

std::string caseName(const Case& c) {
    char text[96];
    std::snprintf(text, sizeof text, "%s%d_signal%d_block%d_%dHz",
                  c.setting == kWorstCase ? "worst" : "program", c.setting < 0 ? 0 : c.setting,
                  static_cast<int>(c.signal), c.blockFrames, static_cast<int>(c.rate));
    return text;
}

TEST(EngineBitIdentity, OutputBitsMatchTheRecordedTable) {
#ifdef _WIN32
    GTEST_SKIP() << "the table holds the Linux build's bits; the C library of Windows rounds the "
                    "single-precision functions differently (engine_matches_linux compares the "
                    "two builds)";
#endif
    const std::vector<Case> all = cases();
    // Prints the table in the form of the hashes file instead of checking it.
    const bool print = std::getenv("TAVREN_PRINT_ENGINE_HASHES") != nullptr;
    if (!print) {
        ASSERT_EQ(all.size(), sizeof kExpected / sizeof kExpected[0]);
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Case& c = all[i];
        const StereoBuffer out = render(c.setting, c.signal, c.blockFrames, c.rate);
        const std::uint64_t h = hashOf(out);
        if (print) {
            std::printf("0x%016llxull, // %s\n", static_cast<unsigned long long>(h),
                        caseName(c).c_str());
            continue;
        }
        if (h != kExpected[i]) {
            ADD_FAILURE() << caseName(c) << ": output changed; written to "
                          << dumpAudio("bit_identity_" + caseName(c), out,
                                       static_cast<int>(c.rate));
        }
    }
}

// How far the engine's output may lie from the reference engine's (tests/dsp/reference): the
// difference stays below what anyone can hear. A last-bit change of a curve that comes before a
// decision (a quantiser step, a hold instant, a gate threshold) moves single samples, which the
// outlier share allows; a curve that changed moves most samples, which the RMS bound catches.
constexpr double kDriftRmsLimit = 1.0e-5;     // of full scale: -100 dB
constexpr double kDriftOutlierLevel = 1.0e-4; // a sample differing by more is an outlier
constexpr double kDriftOutlierShare = 0.001;  // of all samples

struct Drift {
    double rms = 0.0;
    double outlierShare = 0.0;
    double largest = 0.0;
};

Drift driftBetween(const StereoBuffer& a, const StereoBuffer& b) {
    double sum = 0.0, largest = 0.0;
    std::size_t outliers = 0;
    const auto add = [&](float x, float y) {
        const double d = static_cast<double>(x) - static_cast<double>(y);
        sum += d * d;
        largest = std::max(largest, std::fabs(d));
        if (std::fabs(d) > kDriftOutlierLevel) ++outliers;
    };
    for (std::size_t i = 0; i < a.frames(); ++i) {
        add(a.left[i], b.left[i]);
        add(a.right[i], b.right[i]);
    }
    const auto samples = static_cast<double>(2 * a.frames());
    return {std::sqrt(sum / samples), static_cast<double>(outliers) / samples, largest};
}

// One setting (the worst case or a factory program) a case, so that the settings' renders run
// side by side; each under every rate and block size, the signal turning with each render.
class EngineDrift : public ::testing::TestWithParam<int> {};

TEST_P(EngineDrift, OutputStaysWithinInaudibleDriftOfTheReferenceEngine) {
    const Signal signals[] = {Signal::BassAndNoise, Signal::Sweep, Signal::LoudNoise};
    const int setting = GetParam();
    constexpr int kRendersPerSetting = 3 * 4;
    int index = (setting - kWorstCase) * kRendersPerSetting;
    Drift widest;
    for (const double rate : {44100.0, 48000.0, 96000.0})
        for (const int block : {1, 37, 512, 4096}) {
            const Signal kind = signals[index++ % 3];
            const StereoBuffer out = render(setting, kind, block, rate);
            EngineRig rig(rate);
            loadSetting(rig, setting);
            float values[reference_engine::kParamCount];
            for (int i = 0; i < reference_engine::kParamCount; ++i)
                values[i] = rig.get(i);
            const StereoBuffer input = makeSignal(kind, static_cast<int>(rate * 0.4), rate);
            StereoBuffer expected(input.frames());
            reference_engine::render(values, input.left.data(), input.right.data(),
                                     expected.left.data(), expected.right.data(), input.frames(),
                                     block, rate, 128.0);
            const Drift d = driftBetween(out, expected);
            const std::string name = caseName({setting, kind, block, rate}) + " (largest " +
                                     std::to_string(d.largest) + ")";
            EXPECT_LE(d.rms, kDriftRmsLimit) << name;
            EXPECT_LE(d.outlierShare, kDriftOutlierShare) << name;
            widest = {std::max(widest.rms, d.rms), std::max(widest.outlierShare, d.outlierShare),
                      std::max(widest.largest, d.largest)};
        }
    std::printf("widest drift of the setting: RMS %.3g, outlier share %.3g, largest %.3g\n",
                widest.rms, widest.outlierShare, widest.largest);
}

INSTANTIATE_TEST_SUITE_P(Settings, EngineDrift, ::testing::Range(kWorstCase, 30),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == kWorstCase
                                        ? std::string("worst")
                                        : "program" + std::to_string(info.param);
                         });

} // namespace
} // namespace tavren::test
