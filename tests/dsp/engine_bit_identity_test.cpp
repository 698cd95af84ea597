// The engine's exact output for a table of settings, signals, block sizes and sample rates,
// kept as hashes of the output bits. The per-sample work may be rearranged for speed, but the
// sound must not move by a single bit; a mismatch writes the offending render to a file.
#include "dsp/params.h"
#include "plugin/programs.h"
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

// Renders 0.4 s in blocks, with a MIDI dive at the start and another a quarter of the way in
// (and an editor dive half way), so dives start both from rest and while one runs.
StereoBuffer render(int setting, Signal kind, int blockFrames, double rate) {
    EngineRig rig(rate);
    if (setting == kWorstCase)
        loadWorstCase(rig);
    else
        rig.loadProgram(setting);
    const int frames = static_cast<int>(rate * 0.4);
    const StereoBuffer input = makeSignal(kind, frames, rate);
    StereoBuffer out(input.frames());
    rig.engine->requestMidiDive();
    bool second = false, third = false;
    std::size_t done = 0;
    while (done < input.frames()) {
        if (!second && done >= input.frames() / 4) {
            rig.engine->requestMidiDive();
            second = true;
        }
        if (!third && done >= input.frames() / 2) {
            rig.engine->requestEditorDive();
            third = true;
        }
        const auto n =
            std::min<std::size_t>(static_cast<std::size_t>(blockFrames), input.frames() - done);
        const float* in[2] = {input.left.data() + done, input.right.data() + done};
        float* o[2] = {out.left.data() + done, out.right.data() + done};
        rig.engine->processBlock(in, o, static_cast<std::int32_t>(n), rig.params, 128.0, false);
        done += n;
    }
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

// The output bits of the engine as it was first written, case by case (order of cases()).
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

} // namespace
} // namespace tavren::test
