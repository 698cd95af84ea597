// One trapezoidal state-variable filter section: coefficients from a normalised cutoff and a
// damping, and the per-sample tick over the caller's two integrator states.
#pragma once

#include "dsp/cached_curve.h"
#include "dsp/one_pole.h"
#include "dsp/stereo.h"
#include "dsp/warp_tan.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace tavren {

struct SvfState {
    float s1 = 0.0f;
    float s2 = 0.0f;
};

struct SvfCoefficients {
    float g = 0.0f;
    float k = 0.0f;
    float a = 0.0f;
};

struct SvfOutputs {
    float lp;
    float bp;
    float hp;
};

// Keeps the warp inside tan's usable range: below 0.46 fs the section stays stable.
inline float clampSvfCutoff(float w) noexcept {
    return w < 0.0002f ? 0.0002f : (w > 0.46f ? 0.46f : w);
}

inline float svfWarp(float clampedW) noexcept {
    return warpTan(clampedW);
}

inline SvfCoefficients svfCoefficientsFromWarp(float g, float damping) noexcept {
    const float r = damping < 0.04f ? 0.04f : (damping > 1.2f ? 1.2f : damping);
    SvfCoefficients c;
    c.g = g;
    c.k = 2.0f * r;
    c.a = 1.0f / (1.0f + g * c.k + g * g);
    return c;
}

// w is fc / fs, damping R = 1 / (2 Q).
inline SvfCoefficients svfCoefficients(float w, float damping) noexcept {
    return svfCoefficientsFromWarp(svfWarp(clampSvfCutoff(w)), damping);
}

// The warp tangent recomputed only when the clamped cutoff changed.
class SvfWarpCache {
public:
    float operator()(float w) noexcept { return cache_(clampSvfCutoff(w), svfWarp); }

private:
    CachedCurve cache_;
};

// The coefficients of the last warp and damping, kept with their bits: while neither changes,
// which is the rule once the smoothers have settled, the division is skipped.
class SvfCoefficientCache {
public:
    SvfCoefficients operator()(float g, float damping) noexcept {
        const auto gBits = std::bit_cast<std::uint32_t>(g);
        const auto dampingBits = std::bit_cast<std::uint32_t>(damping);
        if (gBits != gBits_ || dampingBits != dampingBits_) {
            gBits_ = gBits;
            dampingBits_ = dampingBits;
            last_ = svfCoefficientsFromWarp(g, damping);
        }
        return last_;
    }

private:
    // A signalling NaN, which no computed warp or damping has, so the first call computes.
    std::uint32_t gBits_ = 0x7f800001u;
    std::uint32_t dampingBits_ = 0x7f800001u;
    SvfCoefficients last_;
};

inline SvfOutputs svfTick(SvfState& state, float x, const SvfCoefficients& c) noexcept {
    const float hp = (x - (c.g + c.k) * state.s1 - state.s2) * c.a;
    const float bp = c.g * hp + state.s1;
    state.s1 = 2.0f * bp - state.s1;
    const float lp = c.g * bp + state.s2;
    state.s2 = 2.0f * lp - state.s2;
    return {lp, bp, hp};
}

// One section for both channels at once: lane 0 is L, lane 1 is R, lanes 2 and 3 stay zero.
// Every lane does the scalar tick's operations in the same order, so it gives the same bits.
using SvfLanes = float __attribute__((vector_size(16)));

struct SvfStereoState {
    SvfLanes s1{};
    SvfLanes s2{};

    // The two integrator states of one channel.
    SvfState channel(int ch) const noexcept { return {s1[ch], s2[ch]}; }
};

struct SvfStereoOutputs {
    SvfLanes lp;
    SvfLanes bp;
    SvfLanes hp;
};

inline SvfLanes toLanes(const Stereo& x) noexcept {
    return SvfLanes{x[0], x[1], 0.0f, 0.0f};
}

inline Stereo toStereo(SvfLanes v) noexcept {
    return {v[0], v[1]};
}

inline SvfStereoOutputs svfTick(SvfStereoState& state, SvfLanes x,
                                const SvfCoefficients& c) noexcept {
    const SvfLanes hp = (x - (c.g + c.k) * state.s1 - state.s2) * c.a;
    const SvfLanes bp = c.g * hp + state.s1;
    state.s1 = 2.0f * bp - state.s1;
    const SvfLanes lp = c.g * bp + state.s2;
    state.s2 = 2.0f * lp - state.s2;
    return {lp, bp, hp};
}

} // namespace tavren
