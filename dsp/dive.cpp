/*
 * Turns the dive's parameters, the sample rate and the tempo into one set of constants, with the
 * ramp length taken either from the tempo or from a curve in milliseconds.
 */
#include "dsp/dive.h"

#include "dsp/param_curves.h"

namespace tavren {

double diveSecondsFor(float diveSpd, int diveMode, double tempoBpm) noexcept {
    if (diveMode == DiveSyncTempo) {
        constexpr double kBeats[] = {0.5, 1.0, 2.0, 4.0, 8.0}; // 1/8, 1/4, 1/2, 1 BAR, 2 BAR
        // At 120 BPM a beat lasts 0.5 s, so index 2 gives 1 s. The tempo is a divisor and must not
        // be zero.
        return 60.0 / tempoBpm * kBeats[syncIndex(diveSpd)];
    }
    return static_cast<double>(curves::diveMilliseconds(diveSpd)) / 1000.0;
}

DiveConstants diveConstants(const DiveParams& p, float fs, double tempoBpm) noexcept {
    DiveConstants c;
    c.diveSemitones = curves::diveSemitones(p.diveSt);
    c.curveExponent = curves::diveCurveExponent(p.diveCrv);
    c.diveMode = choiceIndex(p.diveSyn, kDiveSyncCount);
    c.diveSeconds = diveSecondsFor(p.diveSpd, c.diveMode, tempoBpm);
    const double fsd = static_cast<double>(fs);
    // The ramp is held to at least 20 ms: at 48 kHz the step never exceeds 1/960.
    c.stepPerSample = 1.0 / std::max(c.diveSeconds * fsd, 0.02 * fsd);
    c.holdCoeff = onePoleCoefficient(fs, 0.075f);
    c.autoAttack = onePoleCoefficient(fs, 0.002f);
    c.autoRelease = onePoleCoefficient(fs, 0.09f);
    c.autoHoldoffSamples = static_cast<std::int32_t>(fs * 0.16f);
    c.triggerHeld = p.diveTrg >= 0.5f;
    c.link = clampUnit(p.diveLnk);
    return c;
}

} // namespace tavren
