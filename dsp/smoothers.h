// The smoothed parameters. They glide toward their targets at every sample and are never reset,
// so neither a reset nor a sample-rate change makes a parameter jump.
#pragma once

#include "dsp/one_pole.h"

#include <cstring>

namespace tavren {

struct SmoothedParams {
    float driveSmoothed = 0.0f;
    float preToneSmoothed = 0.5f;
    float bitsSmoothed = 0.0f;
    float rateSmoothed = 0.0f;
    float diveAmountSmoothed = 0.0f;
    float cutoffSmoothed = 0.9f;
    float resoSmoothed = 0.15f;
    float mixSmoothed = 1.0f;
    float outputGainSmoothed = 1.0f; // linear
    float activeSmoothed = 1.0f;     // 1 processed, 0 bypassed
};

// The targets of the smoothed parameters as read from the parameter array, the output gain and
// the bypass target as block constants.
struct SmoothingTargets {
    float drive, preTone, bits, rate, diveAmount, cutoff, reso, mix;
    float outputGain;
    float active;
};

struct SmoothingConstants {
    float paramCoeff = 0.0f;  // 8 ms
    float bypassCoeff = 0.0f; // 3 ms
};

inline SmoothingConstants smoothingConstants(float fs) noexcept {
    return {onePoleCoefficient(fs, 0.008f), onePoleCoefficient(fs, 0.003f)};
}

inline void smoothParams(SmoothedParams& s, const SmoothingTargets& t,
                         const SmoothingConstants& c) noexcept {
    const float k = c.paramCoeff;
    smoothToward(s.driveSmoothed, t.drive, k);
    smoothToward(s.preToneSmoothed, t.preTone, k);
    smoothToward(s.bitsSmoothed, t.bits, k);
    smoothToward(s.rateSmoothed, t.rate, k);
    smoothToward(s.diveAmountSmoothed, t.diveAmount, k);
    smoothToward(s.cutoffSmoothed, t.cutoff, k);
    smoothToward(s.resoSmoothed, t.reso, k);
    smoothToward(s.outputGainSmoothed, t.outputGain, k);
    smoothToward(s.mixSmoothed, t.mix, k);
    smoothToward(s.activeSmoothed, t.active, c.bypassCoeff);
}

// A smoother has settled once a step leaves its value where it is, to the bit; every further step
// toward the same target does the same, so the values stay constant until a target moves. A
// float glide usually stops a few units in the last place short of its target, which is why the
// step itself, not the distance to the target, is what is compared.
inline bool smoothingSettled(const SmoothedParams& s, const SmoothingTargets& t,
                             const SmoothingConstants& c) noexcept {
    SmoothedParams next = s;
    smoothParams(next, t, c);
    return std::memcmp(&next, &s, sizeof s) == 0;
}

} // namespace tavren
