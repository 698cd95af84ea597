// The master: soft clipper, 5 Hz DC blocker, dry/wet, output gain, bypass cross-fade and the
// final safety clamp that no sample passes beyond.
#pragma once

#include "dsp/adaa_tanh.h"
#include "dsp/stereo.h"

#include <cmath>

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

inline float safetyClamp(float x) noexcept {
    if (!std::isfinite(x)) return 0.0f;
    return x < -kOutputLimit ? -kOutputLimit : (x > kOutputLimit ? kOutputLimit : x);
}

inline Stereo outputStage(OutputState& s, const LogCoshTable& table, const Stereo& x,
                          const Stereo& dry, const MasterMix& m,
                          const OutputConstants& c) noexcept {
    Stereo out;
    for (std::size_t ch = 0; ch < 2; ++ch) {
        const float y = adaaTanh(table, x[ch], s.outputClipPrev[ch], kOutputClipK, &s.clipTerm[ch]);
        const float h = y - s.dcBlockState[ch];
        s.dcBlockState[ch] = y - h * c.dcCoeff;
        const float mixed = dry[ch] + (h - dry[ch]) * m.mix;
        // The bypassed signal is the dry input at unity gain.
        out[ch] = safetyClamp(dry[ch] + (mixed * m.outputGain - dry[ch]) * m.active);
    }
    return out;
}

} // namespace tavren
