// The smoothed parameters. They glide toward their targets at every sample and are never reset,
// so neither a reset nor a sample-rate change makes a parameter jump.
#pragma once

#include "dsp/one_pole.h"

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

// The targets of one sample: the smoothed parameters as read from the parameter array, the
// output gain and the bypass target as block constants.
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

} // namespace tavren
