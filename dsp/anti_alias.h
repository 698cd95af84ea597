// Anti-alias pre-filter in front of the reducer: two Butterworth sections at 0.45 of the reduced
// rate, blended in by AAlias. It only runs while the reducer actually reduces.
#pragma once

#include "dsp/stereo.h"
#include "dsp/svf.h"

namespace tavren {

constexpr float kAntiAliasOffBelow = 0.005f;
constexpr float kAntiAliasDamping = 0.707f;

struct AntiAliasState {
    SvfStereoState antiAliasStage1; // both channels of each section side by side
    SvfStereoState antiAliasStage2;
};

struct AntiAliasCurves {
    SvfWarpCache warp;
    SvfCoefficientCache sections;
};

inline bool antiAliasActive(float antiAlias, float rateHz, float fs) noexcept {
    return antiAlias > kAntiAliasOffBelow && rateHz < 0.9f * fs;
}

// The sections' coefficients at a crush rate; active is false while the filter stays out.
struct AntiAliasCoefficients {
    bool active = false;
    SvfCoefficients c;
};

// The sections' cutoff over fs at a crush rate, clamped as the warp takes it.
inline float antiAliasWarpInput(float rateHz, float fs) noexcept {
    float fc = 0.45f * rateHz;
    if (fc > 0.45f * fs) fc = 0.45f * fs;
    if (fc < 80.0f) fc = 80.0f;
    return clampSvfCutoff(fc / fs);
}

// The active filter's coefficients from the warp of antiAliasWarpInput.
inline AntiAliasCoefficients antiAliasCoefficientsFromWarp(AntiAliasCurves& curves,
                                                           float warp) noexcept {
    AntiAliasCoefficients a;
    a.active = true;
    a.c = curves.sections(warp, kAntiAliasDamping);
    return a;
}

// antiAlias is AAlias clamped to [0, 1].
inline AntiAliasCoefficients antiAliasCoefficients(AntiAliasCurves& curves, float antiAlias,
                                                   float rateHz, float fs) noexcept {
    if (!antiAliasActive(antiAlias, rateHz, fs)) return {};
    return antiAliasCoefficientsFromWarp(curves, curves.warp(antiAliasWarpInput(rateHz, fs)));
}

// The sections stay untouched while inactive.
inline Stereo antiAliasApply(AntiAliasState& s, Stereo x, const AntiAliasCoefficients& a,
                             float antiAlias) noexcept {
    if (!a.active) return x;
    const SvfLanes in = toLanes(x);
    const SvfLanes lp1 = svfTick(s.antiAliasStage1, in, a.c).lp;
    const SvfLanes lp2 = svfTick(s.antiAliasStage2, lp1, a.c).lp;
    return toStereo(in + (lp2 - in) * antiAlias);
}

inline Stereo antiAliasFilter(AntiAliasState& s, AntiAliasCurves& curves, Stereo x, float antiAlias,
                              float rateHz, float fs) noexcept {
    return antiAliasApply(s, x, antiAliasCoefficients(curves, antiAlias, rateHz, fs), antiAlias);
}

} // namespace tavren
