// Tilt around 700 Hz: a one-pole split into lows and highs, leaned one way or the other.
#pragma once

#include "dsp/stereo.h"

namespace tavren {

struct PreToneConstants {
    float toneCoeff = 0.0f;
};

// Both channels side by side: lane 0 L, lane 1 R, lanes 2 and 3 stay zero. Every lane does the
// scalar operations in the same order, so it gives the same bits.
using PreToneLanes = float __attribute__((vector_size(16)));

struct PreToneState {
    PreToneLanes preToneLow{};
};

PreToneConstants preToneConstants(float fs) noexcept;

// The lean of a smoothed PreTone (0.5 flat): a chunk constant while its smoother rests.
struct PreToneTilt {
    float t;      // -1 dark to 1 bright
    float amount; // 0.85 t
    bool flat;    // within the dead zone around 0.5
};

inline PreToneTilt preToneTilt(float preToneSmoothed) noexcept {
    const float t = (preToneSmoothed - 0.5f) * 2.0f;
    return {t, 0.85f * t, (t < 0.0f ? -t : t) <= 0.01f};
}

inline Stereo preTone(PreToneState& s, Stereo g, const PreToneTilt& tilt,
                      const PreToneConstants& c) noexcept {
    const float t = tilt.t;
    const float amount = tilt.amount;
    const PreToneLanes x{g[0], g[1], 0.0f, 0.0f};
    // The split runs also while flat, so leaving the dead zone starts from a settled state.
    s.preToneLow += (x - s.preToneLow) * c.toneCoeff;
    if (tilt.flat) return g;
    const PreToneLanes low = s.preToneLow;
    const PreToneLanes high = x - low;
    const PreToneLanes y = t >= 0.0f ? x + amount * high : x - amount * (low - high);
    return {y[0], y[1]};
}

// preToneSmoothed is the smoothed PreTone, 0.5 flat.
inline Stereo preTone(PreToneState& s, Stereo g, float preToneSmoothed,
                      const PreToneConstants& c) noexcept {
    return preTone(s, g, preToneTilt(preToneSmoothed), c);
}

} // namespace tavren
