// The engine benchmarks' input and settings, shared by the timed benchmark and the counted render.
#pragma once

#include "dsp/params.h"
#include "plugin/programs.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tavren::bench_input {

using tavren::ParamValues;

inline constexpr int kBlock = 512;
inline constexpr int kSignalBlocks =
    64; // a longer signal than one block, so caches see real variety

// Seeded, music-like input: a bass line, a few partials, decaying noise bursts like drum hits.
inline std::vector<float> makeInput(int channel, double sampleRate) {
    const auto frames = static_cast<std::size_t>(kBlock * kSignalBlocks);
    std::vector<float> x(frames);
    std::uint32_t seed = 12345u + static_cast<std::uint32_t>(channel);
    for (std::size_t n = 0; n < frames; ++n) {
        const double t = static_cast<double>(n) / sampleRate;
        seed = seed * 1664525u + 1013904223u;
        const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
        const double hit = std::exp(-std::fmod(t, 0.25) * 30.0);
        const double v = 0.4 * std::sin(2.0 * M_PI * 55.0 * t) +
                         0.15 * std::sin(2.0 * M_PI * 440.0 * t + channel) + 0.3 * hit * noise;
        x[n] = static_cast<float>(v);
    }
    return x;
}

inline void loadValues(ParamValues& params, const std::array<float, tavren::kParamCount>& values) {
    for (int i = 0; i < tavren::kParamCount; ++i)
        params[static_cast<std::size_t>(i)].store(values[static_cast<std::size_t>(i)]);
}

// All octave voices at 1, FOLD, FORMANT, jitter and anti-alias on, and a long dive restarted
// at every block, so the dive-dependent curves change at every sample.
inline std::array<float, tavren::kParamCount> worstCaseValues() {
    auto v = tavren::buildFactoryPrograms()[0].values;
    v[tavren::DrvMode] = 1.0f / 3.0f;
    v[tavren::Drive] = 1.0f;
    v[tavren::FltMode] = 1.0f;
    v[tavren::Sub1Oct] = 1.0f;
    v[tavren::Sub2Oct] = 1.0f;
    v[tavren::OctUp] = 1.0f;
    v[tavren::Jitter] = 1.0f;
    v[tavren::AAlias] = 1.0f;
    v[tavren::CrsMode] = 0.5f; // MU-LAW
    v[tavren::Rate] = 0.6f;
    v[tavren::DiveSpd] = 1.0f; // 2.4 s ramp
    v[tavren::DiveLnk] = 1.0f;
    v[tavren::DiveSt] = 0.0f;
    v[tavren::SubKeep] = 1.0f;
    return v;
}

} // namespace tavren::bench_input
