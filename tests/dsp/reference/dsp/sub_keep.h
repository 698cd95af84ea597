// Sub keep: a 110 Hz two-pole low band of the dry input, which replaces the processed low end
// by the mono dry low end, so the club weight survives the crushing.
#pragma once

#include "dsp/stereo.h"

#include <array>

namespace tavren {

constexpr float kSubKeepOffBelow = 0.005f;

struct SubKeepConstants {
    float subKeep = 0.0f;
    float subKeepG = 0.0f; // trapezoidal one-pole at 110 Hz
};

struct SubKeepState {
    std::array<float, 2> subKeepLowL{};
    std::array<float, 2> subKeepLowR{};
};

struct SubKeepLow {
    Stereo low;
    float monoLow;
};

SubKeepConstants subKeepConstants(float subKeepParam, float fs) noexcept;

inline float subKeepOnePole(float x, float& state, float g) noexcept {
    const float v = (x - state) * g;
    const float y = state + v;
    state = y + v;
    return y;
}

// Runs every sample whatever SubKeep is, so turning it up starts from a settled band.
inline SubKeepLow subKeepLowBand(SubKeepState& s, const Stereo& dry,
                                 const SubKeepConstants& c) noexcept {
    std::array<float, 2>* states[2] = {&s.subKeepLowL, &s.subKeepLowR};
    SubKeepLow out{};
    for (std::size_t ch = 0; ch < 2; ++ch) {
        std::array<float, 2>& st = *states[ch];
        const float lp1 = subKeepOnePole(dry[ch], st[0], c.subKeepG);
        out.low[ch] = subKeepOnePole(lp1, st[1], c.subKeepG);
    }
    out.monoLow = (out.low[0] + out.low[1]) * 0.5f;
    return out;
}

inline Stereo subKeepApply(Stereo x, const SubKeepLow& band, const SubKeepConstants& c) noexcept {
    if (c.subKeep <= kSubKeepOffBelow) return x;
    for (std::size_t ch = 0; ch < 2; ++ch)
        x[ch] = x[ch] - 0.85f * c.subKeep * band.low[ch] + c.subKeep * band.monoLow;
    return x;
}

} // namespace tavren
