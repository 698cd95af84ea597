// The master: soft clipper, 5 Hz DC blocker, dry/wet, output gain, bypass cross-fade and the
// final safety clamp that no sample passes beyond.
#pragma once

#include "dsp/adaa_tanh.h"
#include "dsp/stereo.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace tavren {

constexpr float kOutputLimit = 1.5f;
constexpr float kOutputClipK = 1.15f;

struct OutputConstants {
    float dcCoeff = 0.0f;
};

struct OutputState {
    Stereo outputClipPrev{};
    Stereo dcBlockState{};
    std::array<AdaaTerm, 2> clipTerm{}; // a cache of the clipper, not state of the sound
};

// The smoothed master values of the sample.
struct MasterMix {
    float mix;        // mixSmoothed
    float outputGain; // outputGainSmoothed, linear
    float active;     // activeSmoothed: 1 processed, 0 bypassed
};

OutputConstants outputConstants(float fs) noexcept;

// The linear output gain for the normalised Output: -18 dB to +12 dB.
float outputGainTarget(float outputParam) noexcept;

// A sample within the limit, which is nearly every one, takes a single test.
inline float safetyClamp(float x) noexcept {
    if (std::fabs(x) <= kOutputLimit) return x;
    if (!std::isfinite(x)) return 0.0f; // NaN fails the test above too
    return x < 0.0f ? -kOutputLimit : kOutputLimit;
}

// Both channels of the master clipper, in two double lanes where both take the common path (the
// difference quotient with the last input's term kept, well inside the table): each lane performs
// the operations of adaaTanh in the same order, so the result has the same bits. Any other frame
// goes through adaaTanh channel by channel.
inline Stereo outputClip(OutputState& s, const LogCoshTable& table, const Stereo& x) noexcept {
    using Double2 = double __attribute__((vector_size(16)));
    using Long2 = std::int64_t __attribute__((vector_size(16)));
    constexpr double kk = static_cast<double>(kOutputClipK);
    constexpr double kk2 = kk * kk;
    constexpr auto kBits = std::bit_cast<std::uint32_t>(kOutputClipK);
    const std::array<AdaaTerm, 2>& term = s.clipTerm;
    const Stereo& prev = s.outputClipPrev;
    // Every term of the master is made with k = kOutputClipK, here or by adaaTanh below, so its
    // kBits need no test.
    const bool termsKept = std::isfinite(x[0]) && std::isfinite(x[1]) && term[0].valid &&
                           term[1].valid &&
                           term[0].xBits == std::bit_cast<std::uint32_t>(prev[0]) &&
                           term[1].xBits == std::bit_cast<std::uint32_t>(prev[1]);
    if (termsKept) {
        // A kept term belongs to a finite input, so prev needs no check of its own here.
        const Double2 xd{static_cast<double>(x[0]), static_cast<double>(x[1])};
        const Double2 p{static_cast<double>(prev[0]), static_cast<double>(prev[1])};
        const Double2 d = xd - p;
        const Double2 m = (xd + p) * 0.5;
        const Double2 u = kk * xd;
        // Magnitudes by clearing the sign bit: one operation, where a choice by sign takes a
        // comparison and three. A zero's sign is lost in the table's sum either way.
        constexpr Long2 kMagnitude = {0x7fffffffffffffff, 0x7fffffffffffffff};
        const Double2 a = std::bit_cast<Double2>(std::bit_cast<Long2>(u) & kMagnitude);
        const Double2 dMagnitude = std::bit_cast<Double2>(std::bit_cast<Long2>(d) & kMagnitude);
        const Long2 common = (dMagnitude >= 0.0001) & (a < 10.0);
        if (common[0] != 0 && common[1] != 0) {
            const std::int32_t i0 =
                static_cast<std::int32_t>(a[0] * LogCoshTable::kPointsPerUnit + 0.5);
            const std::int32_t i1 =
                static_cast<std::int32_t>(a[1] * LogCoshTable::kPointsPerUnit + 0.5);
            const Double2 at = a - Double2{static_cast<double>(i0), static_cast<double>(i1)} *
                                       LogCoshTable::kSpacing;
            const LogCoshTable::Point& q0 = table.points[static_cast<std::size_t>(i0)];
            const LogCoshTable::Point& q1 = table.points[static_cast<std::size_t>(i1)];
            const Double2 logCoshU = Double2{q0.logCosh, q1.logCosh} +
                                     Double2{q0.tanh, q1.tanh} * at +
                                     Double2{q0.halfSech2, q1.halfSech2} * at * at;
            const Double2 fx = logCoshU / kk2;
            const Double2 v = (fx - Double2{term[0].value, term[1].value}) / d;
            const Double2 y = v - m + xd;
            s.clipTerm[0] = {std::bit_cast<std::uint32_t>(x[0]), kBits, fx[0], true};
            s.clipTerm[1] = {std::bit_cast<std::uint32_t>(x[1]), kBits, fx[1], true};
            s.outputClipPrev = x;
            // Finite inputs, finite kept terms and |d| >= 0.0001 leave y finite, so adaaTanh's
            // last check can never fire here.
            return {static_cast<float>(y[0]), static_cast<float>(y[1])};
        }
    }
    return {adaaTanh(table, x[0], s.outputClipPrev[0], kOutputClipK, &s.clipTerm[0]),
            adaaTanh(table, x[1], s.outputClipPrev[1], kOutputClipK, &s.clipTerm[1])};
}

inline Stereo outputStage(OutputState& s, const LogCoshTable& table, const Stereo& x,
                          const Stereo& dry, const MasterMix& m,
                          const OutputConstants& c) noexcept {
    const Stereo clipped = outputClip(s, table, x);
    Stereo out;
    for (std::size_t ch = 0; ch < 2; ++ch) {
        const float y = clipped[ch];
        const float h = y - s.dcBlockState[ch];
        s.dcBlockState[ch] = y - h * c.dcCoeff;
        const float mixed = dry[ch] + (h - dry[ch]) * m.mix;
        // The bypassed signal is the dry input at unity gain.
        out[ch] = safetyClamp(dry[ch] + (mixed * m.outputGain - dry[ch]) * m.active);
    }
    return out;
}

} // namespace tavren
