// Tilt around 700 Hz: a one-pole split into lows and highs, leaned one way or the other.
#pragma once

#include "dsp/stereo.h"

namespace tavren {

struct PreToneConstants {
    float toneCoeff = 0.0f;
};

struct PreToneState {
    Stereo preToneLow{};
};

PreToneConstants preToneConstants(float fs) noexcept;

// preToneSmoothed is the smoothed PreTone, 0.5 flat.
inline Stereo preTone(PreToneState& s, Stereo g, float preToneSmoothed,
                      const PreToneConstants& c) noexcept {
    const float t = (preToneSmoothed - 0.5f) * 2.0f;
    const bool flat = (t < 0.0f ? -t : t) <= 0.01f;
    const float amount = 0.85f * t;
    for (int ch = 0; ch < kChannels; ++ch) {
        float& low = s.preToneLow[static_cast<std::size_t>(ch)];
        float& x = g[static_cast<std::size_t>(ch)];
        // The split runs also while flat, so leaving the dead zone starts from a settled state.
        low += (x - low) * c.toneCoeff;
        if (flat) continue;
        const float high = x - low;
        if (t >= 0.0f)
            x = x + amount * high;
        else
            x = x - amount * (low - high);
    }
    return g;
}

} // namespace tavren
