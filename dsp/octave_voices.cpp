/*
 * Turns the three voice levels and the sample rate into the constants that octaveWrite and
 * octaveVoices read, and puts the voices' running state back to its start.
 */
#include "dsp/octave_voices.h"

#include "dsp/one_pole.h"
#include "dsp/params.h"

namespace tavren {

OctaveConstants octaveConstants(float sub1, float sub2, float octUp, float fs) noexcept {
    OctaveConstants c;
    c.sub1 = clampUnit(sub1);
    c.sub2 = clampUnit(sub2);
    c.octUp = clampUnit(octUp);
    c.sub1On = c.sub1 > kVoiceOffBelow;
    c.sub2On = c.sub2 > kVoiceOffBelow;
    c.octUpOn = c.octUp > kVoiceOffBelow;
    c.sub1Gain = 0.72f * c.sub1;
    c.sub2Gain = 0.7f * c.sub2;
    c.octUpGain = 0.58f * c.octUp;
    // Scales the whole sum, input included: 1 with all levels at 0, 1 / 2.05 or about 0.49 with
    // all at 1.
    c.octaveNorm = 1.0f / (1.0f + 0.35f * (c.sub1 + c.sub2 + c.octUp));
    c.squareCoeff = cornerCoefficient(1005.3097f, fs); // 2 pi 160 Hz
    c.window = PitchShifter::windowSamples(fs);
    c.sub1Step = PitchShifter::phaseStep(kRatioDownOne, c.window);
    c.sub2Step = PitchShifter::phaseStep(kRatioDownTwo, c.window);
    c.octUpStep = PitchShifter::phaseStep(kRatioUpOne, c.window);
    return c;
}

void OctaveState::reset() noexcept {
    ring.clear();
    // The ring was just cleared, so the next write with a voice on skips completeCubics.
    cubicsCurrent = true;
    sub1 = FixedRatioVoice{};
    sub2 = FixedRatioVoice{};
    octUp = FixedRatioVoice{};
    flipPrevMono = 0.0f;
    flipSign = 1.0f;
    flipSquareLowpass = 0.0f;
}

} // namespace tavren
