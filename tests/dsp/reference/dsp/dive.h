// The pitch dive's control side: what starts a dive (DiveTrg's rising edge, the editor's pad, a
// MIDI note-on, the input level in AUTO) and the envelope that carries its depth.
#pragma once

#include "dsp/one_pole.h"
#include "dsp/params.h"
#include "dsp/stereo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tavren {

struct DiveConstants {
    float diveSemitones = 0.0f; // -24..+12
    float curveExponent = 1.0f; // 0.45..2.4
    int diveMode = DiveSyncMs;
    double diveSeconds = 0.0;
    double stepPerSample = 0.0; // ramp advance per sample; a dive lasts at least 20 ms
    float holdCoeff = 0.0f;
    float autoAttack = 0.0f;
    float autoRelease = 0.0f;
    std::int32_t autoHoldoffSamples = 0;
    bool triggerHeld = false;
    float link = 0.0f;
};

// Normalised parameter values the dive reads at block start.
struct DiveParams {
    float diveSt, diveSpd, diveSyn, diveCrv, diveLnk, diveTrg;
};

DiveConstants diveConstants(const DiveParams& p, float fs, double tempoBpm) noexcept;

// The length of a dive in seconds: a note value of the tempo in SYNC, milliseconds otherwise.
double diveSecondsFor(float diveSpd, int diveMode, double tempoBpm) noexcept;

struct DiveState {
    bool diveTriggerHeldPrev = false;
    bool diveActive = false;
    double divePosition = 0.0;
    float diveEnvelope = 0.0f;
    float autoFollower = 0.0f;
    std::int32_t autoHoldoff = 0;
};

// What the dive hands the later stages for one sample.
struct DiveFrame {
    float diveDepth = 0.0f; // 0..1
    float diveShift = 0.0f; // semitones
    float diveLink = 0.0f;  // how far the crush rate and the cutoff follow the dive
};

constexpr float kAutoTriggerLevel = 0.12f;
constexpr float kEnvelopeFloor = 0.0001f;

// Block start: the trigger edge and the two requests (already exchanged with 0 by the caller).
inline void diveBlockStart(DiveState& s, const DiveConstants& c, bool editorRequest,
                           bool midiRequest) noexcept {
    const bool rising = c.triggerHeld && !s.diveTriggerHeldPrev;
    s.diveTriggerHeldPrev = c.triggerHeld;
    if (midiRequest || rising || editorRequest) {
        s.diveActive = true;
        s.divePosition = 0.0; // a running dive restarts
    }
}

inline void diveAutoTrigger(DiveState& s, const Stereo& dry, const DiveConstants& c) noexcept {
    const float p = std::max(std::fabs(dry[0]), std::fabs(dry[1]));
    const float old = s.autoFollower;
    s.autoFollower += (p - old) * (p > old ? c.autoAttack : c.autoRelease);
    if (s.autoHoldoff > 0) --s.autoHoldoff;
    if (c.diveMode == DiveSyncAuto && s.autoHoldoff <= 0 && s.autoFollower > kAutoTriggerLevel &&
        old <= kAutoTriggerLevel) {
        s.diveActive = true;
        s.divePosition = 0.0;
        s.autoHoldoff = c.autoHoldoffSamples;
    }
}

inline DiveFrame diveEnvelopeTick(DiveState& s, const DiveConstants& c,
                                  float diveAmountSmoothed) noexcept {
    if (s.diveActive) {
        s.divePosition += c.stepPerSample;
        if (s.divePosition >= 1.0) {
            s.diveActive = false;
            s.divePosition = 1.0;
        }
        s.diveEnvelope = std::pow(static_cast<float>(s.divePosition), c.curveExponent);
    } else if (c.triggerHeld) {
        smoothToward(s.diveEnvelope, 1.0f, c.holdCoeff);
    } else {
        smoothToward(s.diveEnvelope, 0.0f, c.holdCoeff);
        if (s.diveEnvelope < kEnvelopeFloor) s.diveEnvelope = 0.0f;
    }
    DiveFrame f;
    f.diveDepth = std::max(s.diveEnvelope, diveAmountSmoothed);
    f.diveShift = f.diveDepth * c.diveSemitones;
    f.diveLink = c.link * f.diveDepth;
    return f;
}

} // namespace tavren
