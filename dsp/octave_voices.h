// Three octave voices added to the driven signal (-1, -2 and +1 octave) and the dive shifter
// that bends the whole sum. The -2 voice also carries a square one octave below the input from
// a flip-flop on upward zero crossings, whose level follows the gate envelope.
#pragma once

#include "dsp/cached_curve.h"
#include "dsp/pitch_shifter.h"
#include "dsp/stereo.h"
#include "dsp/tap_ring.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tavren {

struct OctaveConstants {
    float sub1 = 0.0f;
    float sub2 = 0.0f;
    float octUp = 0.0f;
    // Whether each voice sounds, and its gain into the sum: block constants, so the frames of a
    // chunk only test and multiply.
    bool sub1On = false;
    bool sub2On = false;
    bool octUpOn = false;
    float sub1Gain = 0.0f;  // 0.72 sub1
    float sub2Gain = 0.0f;  // 0.7 sub2
    float octUpGain = 0.0f; // 0.58 octUp
    float octaveNorm = 1.0f;
    float squareCoeff = 0.0f; // 160 Hz smoothing of the flip-flop square
    double window = 512.0;    // shifter window in samples
    double sub1Step = 0.0;    // phase steps of the three fixed-ratio shifters at this window
    double sub2Step = 0.0;
    double octUpStep = 0.0;
};

// Normalised Sub1Oct, Sub2Oct, OctUp.
OctaveConstants octaveConstants(float sub1, float sub2, float octUp, float fs) noexcept;

// One voice at a fixed ratio, reading the ring it shares with the other two. Its phase moves one
// way only: up for ratios below 1 (kRising), down above it. With |step| < 1 and 0 <= phase <= 1
// a single test wraps it, where PitchShifter::shiftBy's loops would wrap it the same way; the
// taps are PitchShifter's, to the bit. newest is the slot the frame's sample went to.
struct FixedRatioVoice {
    double phase = 0.0; // 0 <= phase < 1

    template <bool kRising>
    Stereo shift(const TapRing& ring, double step, double window, double newest,
                 FadeMemo& memo) noexcept {
        phase += step;
        if constexpr (kRising) {
            if (phase >= 1.0) phase -= 1.0;
        } else {
            if (phase < 0.0) phase += 1.0;
        }
        const FadeGains gains = PitchShifter::memoFade(memo, static_cast<float>(phase));
        double phase2 = phase + 0.5;
        if (phase2 >= 1.0) phase2 -= 1.0;
        const TapRing::Taps taps =
            ring.readTapsWithin(newest - (window * phase + PitchShifter::kShortestDelay),
                                newest - (window * phase2 + PitchShifter::kShortestDelay));
        return PitchShifter::crossfade(taps, gains);
    }
};

struct OctaveState {
    TapRing ring;              // the driven signal, which all three voices read
    bool cubicsCurrent = true; // false while every voice is off and the ring keeps samples alone
    FixedRatioVoice sub1;
    FixedRatioVoice sub2;
    FixedRatioVoice octUp;
    FadeMemo sub1Fades; // pure caches of the three fixed-step fades; reset leaves them
    FadeMemo sub2Fades;
    FadeMemo octUpFades;
    float flipPrevMono = 0.0f;
    float flipSign = 1.0f;
    float flipSquareLowpass = 0.0f;

    void reset() noexcept;
};

constexpr float kVoiceOffBelow = 0.005f;
constexpr double kRatioDownOne = 0.5;  // 2^(-12 / 12)
constexpr double kRatioDownTwo = 0.25; // 2^(-24 / 12)
constexpr double kRatioUpOne = 2.0;    // 2^(12 / 12)
// The two voices below the input read ever later (their phase rises), the one above ever earlier.
static_assert(kRatioDownOne < 1.0 && kRatioDownTwo < 1.0 && kRatioUpOne > 1.0);

// Every slot a tap of a write's frames can start in: a window and the shortest delay back from
// the first, with a margin for the rounding of the positions.
inline std::int32_t tapReach(double window) noexcept {
    return static_cast<std::int32_t>(window) +
           static_cast<std::int32_t>(PitchShifter::kShortestDelay) + 4;
}

// Whether any voice reads the ring this block.
inline bool octaveVoicesOn(const OctaveConstants& c) noexcept {
    return c.sub1On || c.sub2On || c.octUpOn;
}

// The driven signal of count frames into the voices' ring, written every sample, also while
// every voice is off, so that switching one on starts with a full history instead of a gap.
// Returns the slot of the first frame; frame i's is the next ones in turn.
template <typename SampleAt>
std::int32_t octaveWrite(OctaveState& s, std::int32_t count, SampleAt sampleAt,
                         const OctaveConstants& c) noexcept {
    if (!octaveVoicesOn(c)) {
        s.cubicsCurrent = false;
        return s.ring.writeSamples(count, sampleAt);
    }
    if (!s.cubicsCurrent) {
        s.ring.completeCubics(tapReach(c.window));
        s.cubicsCurrent = true;
    }
    return s.ring.write(count, sampleAt);
}

// The voices added to d, the frame whose sample went to slot newest of the ring.
inline Stereo octaveVoices(OctaveState& s, const Stereo& d, std::int32_t newestSlot,
                           float gateEnvelope, const OctaveConstants& c) noexcept {
    const auto newest = static_cast<double>(newestSlot);
    Stereo y = d;
    if (c.sub1On) {
        const Stereo v = s.sub1.shift<true>(s.ring, c.sub1Step, c.window, newest, s.sub1Fades);
        const float g = c.sub1Gain;
        y[0] += v[0] * g;
        y[1] += v[1] * g;
    }
    if (c.sub2On) {
        const Stereo v = s.sub2.shift<true>(s.ring, c.sub2Step, c.window, newest, s.sub2Fades);
        const float mono = (d[0] + d[1]) * 0.5f;
        if (s.flipPrevMono <= 0.0f && mono > 0.0f) s.flipSign = -s.flipSign;
        s.flipPrevMono = mono;
        s.flipSquareLowpass +=
            (s.flipSign * gateEnvelope * 0.65f - s.flipSquareLowpass) * c.squareCoeff;
        const float sq = 0.35f * s.flipSquareLowpass;
        const float g = c.sub2Gain;
        y[0] += (0.65f * v[0] + sq) * g;
        y[1] += (0.65f * v[1] + sq) * g;
    }
    if (c.octUpOn) {
        const Stereo v = s.octUp.shift<false>(s.ring, c.octUpStep, c.window, newest, s.octUpFades);
        const float g = c.octUpGain;
        y[0] += v[0] * g;
        y[1] += v[1] * g;
    }
    y[0] *= c.octaveNorm;
    y[1] *= c.octaveNorm;
    return y;
}

// One frame: its sample written, then the voices.
inline Stereo octaveVoices(OctaveState& s, const Stereo& d, float gateEnvelope,
                           const OctaveConstants& c) noexcept {
    const std::int32_t slot = octaveWrite(
        s, 1, [&d](std::int32_t) { return d; }, c);
    return octaveVoices(s, d, slot, gateEnvelope, c);
}

// The dive shifter; its ratio is recomputed only when the shift changed.
struct DiveShifterState {
    PitchShifter diveShifter;
    CachedCurveDouble ratio;
};

constexpr float kDiveShiftAtRest = 0.02f; // semitones

inline bool diveShiftAtRest(float shiftSemitones) noexcept {
    return std::fabs(shiftSemitones) <= kDiveShiftAtRest;
}

// The dive shifter's ratio 2^(shift / 12) for a shift in semitones; 1 at rest, where it is unused.
inline double diveRatio(DiveShifterState& s, float shiftSemitones) noexcept {
    if (diveShiftAtRest(shiftSemitones)) return 1.0;
    return s.ratio(static_cast<double>(shiftSemitones),
                   [](double st) { return pitchRatio(static_cast<float>(st)); });
}

// ratio is diveRatio of the same shift.
inline Stereo diveShift(DiveShifterState& s, Stereo x, float shiftSemitones, double ratio,
                        double window) noexcept {
    s.diveShifter.write(x);
    if (diveShiftAtRest(shiftSemitones)) return x;
    const Stereo v = s.diveShifter.shift(ratio, window);
    // The shifted signal fades in over the first half semitone.
    const float w = std::min(2.0f * std::fabs(shiftSemitones), 1.0f);
    x[0] += (v[0] - x[0]) * w;
    x[1] += (v[1] - x[1]) * w;
    return x;
}

inline Stereo diveShift(DiveShifterState& s, Stereo x, float shiftSemitones,
                        double window) noexcept {
    return diveShift(s, x, shiftSemitones, diveRatio(s, shiftSemitones), window);
}

} // namespace tavren
