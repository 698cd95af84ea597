/*
 * Derives the gate's thresholds and smoothing coefficients from the Gate value and sample rate.
 */
#include "dsp/gate.h"

#include "dsp/param_curves.h"

namespace tavren {

GateConstants gateConstants(float gate, float fs) noexcept {
    GateConstants c;
    const float g = clampUnit(gate);
    // The off range must give exactly 0, which gateDetect compares against to hold the gate open.
    c.openThreshold =
        g > curves::kGateOffBelow ? std::pow(10.0f, curves::gateThresholdDb(g) / 20.0f) : 0.0f;
    c.closeThreshold = c.openThreshold * 0.5f;
    c.attackCoeff = onePoleCoefficient(fs, 0.0015f);
    c.releaseCoeff = onePoleCoefficient(fs, 0.065f);
    c.gainCoeff = onePoleCoefficient(fs, 0.004f);
    return c;
}

} // namespace tavren
