// Curves from a normalised parameter value to its value in the producer's units, and back.
// The display texts, the typed-value conversion, the factory programs and the engine all use
// these, so a knob always shows what the audio path does. Powers and logarithms are single
// precision, with the constants as the design states them.
#pragma once

#include "dsp/params.h"

#include <cmath>

namespace tavren::curves {

// 180 / 44100 in single precision.
constexpr float kRateFloorRatio = 0.0040816325f;
constexpr float kBitsExponent = 0.72f;
constexpr float kBitsInverseExponent = 1.3888888f;

inline float clampTo(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Bits: 16 bits at 0, 1 bit at 1.
inline float bitDepth(float x) {
    return 16.0f - 15.0f * std::pow(clampUnit(x), kBitsExponent);
}
inline float bitDepthToNormalised(float bits) {
    return std::pow((16.0f - clampTo(bits, 1.0f, 16.0f)) / 15.0f, kBitsInverseExponent);
}

// Rate: 44100 Hz at 0, 180 Hz at 1.
inline float reducerRateHz(float x) {
    return 44100.0f * std::pow(kRateFloorRatio, clampUnit(x));
}
inline float reducerRateToNormalised(float hz) {
    return std::log(clampTo(hz, 180.0f, 44100.0f) / 44100.0f) / std::log(kRateFloorRatio);
}

// DiveCrv: the exponent of the dive's shape, 0.45 at 0 (fast, then slow) to 2.4 at 1; the dive
// pad draws its curve with the same exponent the engine dives along.
inline float diveCurveExponent(float x) {
    return 0.45f * std::pow(5.3333335f, clampUnit(x));
}

// CutHz: 60 Hz at 0, 18 kHz at 1.
inline float cutoffHz(float x) {
    return 60.0f * std::pow(300.0f, clampUnit(x));
}
inline float cutoffToNormalised(float hz) {
    return std::log(clampTo(hz, 60.0f, 18000.0f) / 60.0f) / std::log(300.0f);
}

// DiveSpd in milliseconds: 60 ms at 0, 2400 ms at 1.
inline float diveMilliseconds(float x) {
    return 60.0f * std::pow(40.0f, clampUnit(x));
}
inline float diveMillisecondsToNormalised(float ms) {
    return std::log(clampTo(ms, 60.0f, 2400.0f) / 60.0f) / std::log(40.0f);
}

// DiveSt: -24 st at 0, +12 st at 1.
inline float diveSemitones(float x) {
    return 36.0f * clampUnit(x) - 24.0f;
}
inline float diveSemitonesToNormalised(float st) {
    return (clampTo(st, -24.0f, 12.0f) + 24.0f) / 36.0f;
}

// Output: -18 dB at 0, +12 dB at 1.
inline float outputDb(float x) {
    return 30.0f * clampUnit(x) - 18.0f;
}
inline float outputDbToNormalised(float db) {
    return (clampTo(db, -18.0f, 12.0f) + 18.0f) / 30.0f;
}

// Gate threshold: OFF at 0.01 and below, else -72..-18 dB.
constexpr float kGateOffBelow = 0.01f;
inline float gateThresholdDb(float x) {
    return 54.0f * clampUnit(x) - 72.0f;
}

} // namespace tavren::curves
