// The reducer's effective rate: the Rate curve, pulled down by the dive link, kept within
// [110 Hz, fs]. The curve is absolute: Rate 0 means 44.1 kHz at any sample rate.
#pragma once

#include "dsp/cached_curve.h"
#include "dsp/param_curves.h"

#include <cmath>

namespace tavren {

constexpr float kLowestCrushRateHz = 110.0f; // keeps the reducer step and the filter defined

struct CrushRateCurves {
    CachedCurve rateHz;     // reducerRateHz(rateSmoothed)
    CachedCurve diveFactor; // 0.08^diveLink
};

inline float crushRateHz(CrushRateCurves& curves, float rateSmoothed, float diveLink,
                         float fs) noexcept {
    float rate = curves.rateHz(rateSmoothed, curves::reducerRateHz);
    rate *= curves.diveFactor(diveLink, [](float l) { return std::pow(0.08f, l); });
    if (rate > fs) rate = fs;
    if (rate < kLowestCrushRateHz) rate = kLowestCrushRateHz;
    return rate;
}

} // namespace tavren
