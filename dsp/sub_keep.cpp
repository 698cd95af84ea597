/*
 * Derives the per-block gains and coefficient that subKeepLowBand and subKeepApply use per sample.
 */
#include "dsp/sub_keep.h"

#include "dsp/one_pole.h"
#include "dsp/params.h"

#include <algorithm>
#include <cmath>

namespace tavren {

SubKeepConstants subKeepConstants(float subKeepParam, float fs) noexcept {
    SubKeepConstants c;
    c.subKeep = clampUnit(subKeepParam);
    c.subKeepOn = c.subKeep > kSubKeepOffBelow;
    c.stereoLowGain = 0.85f * c.subKeep;
    const float g = std::tan(kPi * std::min(110.0f / fs, 0.45f));
    // Dividing by 1 + g solves the implicit trapezoidal step, sparing subKeepLowBand a per-sample
    // division.
    c.subKeepG = g / (1.0f + g);
    return c;
}

} // namespace tavren
