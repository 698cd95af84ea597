// Noise gate: a peak envelope with hysteresis (opens at the threshold, closes 6 dB below it) and
// a smoothed gain, so a closing gate fades instead of clicking.
#pragma once

#include "dsp/one_pole.h"
#include "dsp/stereo.h"

#include <algorithm>
#include <cmath>

namespace tavren {

struct GateConstants {
    float openThreshold = 0.0f; // linear peak level; 0 = gate off
    float closeThreshold = 0.0f;
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
    float gainCoeff = 0.0f;
};

struct GateState {
    float gateEnvelope = 0.0f;
    float gateGain = 1.0f;
    bool gateOpen = true;
};

// Gate is the normalised Gate parameter.
GateConstants gateConstants(float gate, float fs) noexcept;

inline void gateDetect(GateState& s, const Stereo& dry, const GateConstants& c) noexcept {
    const float p = std::max(std::fabs(dry[0]), std::fabs(dry[1]));
    s.gateEnvelope += (p - s.gateEnvelope) * (p > s.gateEnvelope ? c.attackCoeff : c.releaseCoeff);
    float target;
    if (c.openThreshold == 0.0f) {
        s.gateOpen = true;
        target = 1.0f;
    } else if (s.gateOpen) {
        if (s.gateEnvelope < c.closeThreshold) s.gateOpen = false;
        target = s.gateOpen ? 1.0f : 0.0f;
    } else {
        if (s.gateEnvelope >= c.openThreshold) s.gateOpen = true;
        target = s.gateOpen ? 1.0f : 0.0f;
    }
    smoothToward(s.gateGain, target, c.gainCoeff);
}

inline Stereo gateApply(const GateState& s, const Stereo& dry) noexcept {
    return {dry[0] * s.gateGain, dry[1] * s.gateGain};
}

} // namespace tavren
