// The main filter: LP24 (two sections with a tanh between them), BP12, HP12 and FORMANT (two
// parallel band-passes on a vowel path). The cutoff follows the dive through the dive link.
#pragma once

#include "dsp/cached_curve.h"
#include "dsp/param_curves.h"
#include "dsp/stereo.h"
#include "dsp/svf.h"
#include "dsp/tanh4.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavren {

enum FilterMode : int { FilterLp24 = 0, FilterBp12 = 1, FilterHp12 = 2, FilterFormant = 3 };

constexpr float kLnCutoffDiveBase = -1.71479843f; // ln 0.18

struct FilterState {
    SvfStereoState filterSectionA; // shared by every mode
    SvfStereoState filterSectionB; // LP24 and FORMANT
};

struct FilterCurves {
    CachedCurve cutoffHz;        // cutoffHz(cutoffSmoothed)
    CachedCurve diveFactor;      // 0.18^(0.72 diveLink)
    CachedCurve formantPosition; // the cutoff's place on its 60 Hz..18 kHz scale
    SvfWarpCache warpMain;       // cutoff / fs, also F1 / fs in FORMANT
    SvfWarpCache warpSecond;     // F2 / fs in FORMANT
    SvfCoefficientCache sectionA;
    SvfCoefficientCache sectionB;
};

inline float filterCutoffHz(FilterCurves& curves, float cutoffSmoothed, float diveLink) noexcept {
    float cutoff = curves.cutoffHz(cutoffSmoothed, curves::cutoffHz);
    // 0.18^e, as the exponential of e ln 0.18: the general power costs twice as much.
    cutoff *= curves.diveFactor(0.72f * diveLink,
                                [](float e) { return std::exp(e * kLnCutoffDiveBase); });
    return cutoff < 60.0f ? 60.0f : (cutoff > 18000.0f ? 18000.0f : cutoff);
}

// The section damping from the smoothed Reso; lower is more resonant.
inline float filterDamping(float resoSmoothed) noexcept {
    const float r = 0.95f - 0.84f * resoSmoothed;
    return r < 0.06f ? 0.06f : (r > 0.95f ? 0.95f : r);
}

struct FormantBands {
    float f1Hz;
    float f2Hz;
    float damping; // Rf of the first band; the second uses 1.15 Rf
};

inline float formantPositionOf(float cutoffHz) noexcept {
    const float p = std::log(cutoffHz / 60.0f) / std::log(300.0f);
    return p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
}

inline FormantBands formantBands(FilterCurves& curves, float cutoffHz,
                                 float resoSmoothed) noexcept {
    const float p = curves.formantPosition(cutoffHz, formantPositionOf);
    float rf = 0.18f - 0.12f * resoSmoothed;
    rf = rf < 0.05f ? 0.05f : (rf > 0.22f ? 0.22f : rf);
    return {260.0f + 580.0f * p, 750.0f + 1650.0f * p, rf};
}

// The two sections' coefficients of one sample; which are used depends on the mode.
struct FilterCoefficients {
    SvfCoefficients a;
    SvfCoefficients b;
};

// What a sample's coefficients are made of before the warps: each section's cutoff over fs,
// clamped as the warp takes it, and its damping. LP24 warps the one cutoff for both sections;
// BP12 and HP12 have section A alone.
struct FilterWarpInputs {
    float wA;
    float wB;
    float dampingA;
    float dampingB;
};

inline FilterWarpInputs filterWarpInputs(FilterCurves& curves, int filterMode, float cutoffSmoothed,
                                         float resoSmoothed, float diveLink, float fs) noexcept {
    const float cutoff = filterCutoffHz(curves, cutoffSmoothed, diveLink);
    const float r = filterDamping(resoSmoothed);
    switch (filterMode) {
    case FilterLp24: {
        const float w = clampSvfCutoff(cutoff / fs);
        return {w, w, std::min(r + 0.14f, 0.95f), r};
    }
    case FilterBp12:
        return {clampSvfCutoff(cutoff / fs), 0.0f, std::min(0.65f * r, 0.65f), 0.0f};
    case FilterHp12:
        return {clampSvfCutoff(cutoff / fs), 0.0f, r, 0.0f};
    default: { // FilterFormant
        const FormantBands f = formantBands(curves, cutoff, resoSmoothed);
        return {clampSvfCutoff(f.f1Hz / fs), clampSvfCutoff(f.f2Hz / fs), f.damping,
                1.15f * f.damping};
    }
    }
}

// Whether the mode's section B has a warp of its own (FORMANT's second band).
inline bool filterWarpsSectionB(int filterMode) noexcept {
    return filterMode == FilterFormant;
}

// The coefficients from the inputs and the warps of wA and wB (gB unused where section B has no
// warp of its own: LP24 takes gA for both).
inline FilterCoefficients filterCoefficientsFromWarps(FilterCurves& curves, int filterMode,
                                                      const FilterWarpInputs& in, float gA,
                                                      float gB) noexcept {
    FilterCoefficients c;
    c.a = curves.sectionA(gA, in.dampingA);
    if (filterMode == FilterLp24) c.b = curves.sectionB(gA, in.dampingB);
    if (filterWarpsSectionB(filterMode)) c.b = curves.sectionB(gB, in.dampingB);
    return c;
}

inline FilterCoefficients filterCoefficients(FilterCurves& curves, int filterMode,
                                             float cutoffSmoothed, float resoSmoothed,
                                             float diveLink, float fs) noexcept {
    const FilterWarpInputs in =
        filterWarpInputs(curves, filterMode, cutoffSmoothed, resoSmoothed, diveLink, fs);
    const float gA = curves.warpMain(in.wA);
    const float gB = filterWarpsSectionB(filterMode) ? curves.warpSecond(in.wB) : gA;
    return filterCoefficientsFromWarps(curves, filterMode, in, gA, gB);
}

// LP24 in three steps, so that the tanh between its sections can run over several frames:
// section A, then tanh of its output (what filterApply does between them), then section B.
inline Stereo filterLp24SectionA(FilterState& s, Stereo x, const FilterCoefficients& c) noexcept {
    return toStereo(svfTick(s.filterSectionA, toLanes(x), c.a).lp);
}
inline Stereo filterLp24SectionB(FilterState& s, Stereo saturated,
                                 const FilterCoefficients& c) noexcept {
    return toStereo(svfTick(s.filterSectionB, toLanes(saturated), c.b).lp);
}

inline Stereo filterApply(FilterState& s, int filterMode, Stereo x,
                          const FilterCoefficients& c) noexcept {
    switch (filterMode) {
    case FilterLp24: {
        const SvfLanes lpA = svfTick(s.filterSectionA, toLanes(x), c.a).lp;
        return toStereo(svfTick(s.filterSectionB, tanh4(lpA), c.b).lp);
    }
    case FilterBp12:
        return toStereo(1.35f * svfTick(s.filterSectionA, toLanes(x), c.a).bp);
    case FilterHp12:
        return toStereo(svfTick(s.filterSectionA, toLanes(x), c.a).hp);
    default: { // FilterFormant
        const SvfLanes in = toLanes(x);
        const SvfLanes bpA = svfTick(s.filterSectionA, in, c.a).bp;
        const SvfLanes bpB = svfTick(s.filterSectionB, in, c.b).bp;
        return toStereo(0.28f * in + 0.72f * bpA + 0.58f * bpB);
    }
    }
}

inline Stereo filterTick(FilterState& s, FilterCurves& curves, int filterMode, Stereo x,
                         float cutoffSmoothed, float resoSmoothed, float diveLink,
                         float fs) noexcept {
    return filterApply(
        s, filterMode, x,
        filterCoefficients(curves, filterMode, cutoffSmoothed, resoSmoothed, diveLink, fs));
}

} // namespace tavren
