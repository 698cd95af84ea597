// Sub keep: a 110 Hz two-pole low band of the dry input, which replaces the processed low end
// by the mono dry low end, so the club weight survives the crushing.
#pragma once

#include "dsp/stereo.h"

#include <array>

namespace tavren {

constexpr float kSubKeepOffBelow = 0.005f;

struct SubKeepConstants {
    float subKeep = 0.0f;
    float subKeepG = 0.0f;      // trapezoidal one-pole at 110 Hz
    bool subKeepOn = false;     // above kSubKeepOffBelow
    float stereoLowGain = 0.0f; // 0.85 subKeep, the share of each channel's low band taken out
};

// Both channels of each of the two one-poles side by side: lane 0 L, lane 1 R, lanes 2 and 3 stay
// zero. Every lane does the scalar one-pole's operations in the same order, so it gives the same
// bits.
using SubKeepLanes = float __attribute__((vector_size(16)));

struct SubKeepState {
    SubKeepLanes subKeepLow1{}; // the first one-pole
    SubKeepLanes subKeepLow2{}; // the second
};

struct SubKeepLow {
    Stereo low;
    float monoLow;
};

SubKeepConstants subKeepConstants(float subKeepParam, float fs) noexcept;

// Two trapezoidal one-poles in a row; runs every sample whatever SubKeep is, so turning it up
// starts from a settled band.
inline SubKeepLow subKeepLowBand(SubKeepState& s, const Stereo& dry,
                                 const SubKeepConstants& c) noexcept {
    const SubKeepLanes x{dry[0], dry[1], 0.0f, 0.0f};
    const SubKeepLanes v1 = (x - s.subKeepLow1) * c.subKeepG;
    const SubKeepLanes lp1 = s.subKeepLow1 + v1;
    s.subKeepLow1 = lp1 + v1;
    const SubKeepLanes v2 = (lp1 - s.subKeepLow2) * c.subKeepG;
    const SubKeepLanes low = s.subKeepLow2 + v2;
    s.subKeepLow2 = low + v2;
    SubKeepLow out{};
    out.low = {low[0], low[1]};
    out.monoLow = (out.low[0] + out.low[1]) * 0.5f;
    return out;
}

inline Stereo subKeepApply(Stereo x, const SubKeepLow& band, const SubKeepConstants& c) noexcept {
    if (!c.subKeepOn) return x;
    for (std::size_t ch = 0; ch < 2; ++ch)
        x[ch] = x[ch] - c.stereoLowGain * band.low[ch] + c.subKeep * band.monoLow;
    return x;
}

} // namespace tavren
