// Drive with four characters: TUBE (asymmetric soft clip), FOLD (2x oversampled sine fold),
// DIODE (pushed, asymmetric clip) and RECT (full-wave rectifier with a DC tracker).
#pragma once

#include "dsp/adaa_tanh.h"
#include "dsp/cached_curve.h"
#include "dsp/sin4.h"
#include "dsp/stereo.h"
#include "dsp/tanh4.h"

#include <cmath>

namespace tavren {

enum DriveMode : int { DriveTube = 0, DriveFold = 1, DriveDiode = 2, DriveRect = 3 };

struct DriveConstants {
    int driveMode = DriveTube;
    float foldCoeff = 0.0f; // one-pole at twice the sample rate
    float rectCoeff = 0.0f; // 28 Hz DC tracker
};

struct DriveState {
    Stereo driveClipPrev{}; // shared by TUBE, DIODE and RECT, so switching modes is seamless
    Stereo foldPrev{};
    Stereo foldLowpass{};
    Stereo rectDcTrack{};
};

// Per-sample curves of the smoothed Drive, cached on their input.
struct DriveCurves {
    CachedCurve gain; // 10^(24 d / 20)
    std::array<AdaaTerm, 2> clipTerm;
};

constexpr float kDriveOffBelow = 0.005f;

DriveConstants driveConstants(float driveModeParam, float fs) noexcept;

// sin(a) + 0.35 tanh(0.6 a), given the sine and the tangent term, which are evaluated four lanes
// at a time.
inline float foldFunction(float sinA, float tanhOfScaled) noexcept {
    return sinA + 0.35f * tanhOfScaled;
}

// Evaluates the fold at the half-sample point and at the sample of both channels, each channel
// through one low-pass running at twice the rate; the second point is kept.
inline Stereo foldShaper(DriveState& s, const Stereo& g, float k, float foldCoeff) noexcept {
    // Lanes: half-sample point L, sample L, half-sample point R, sample R.
    const float mL = (g[0] + s.foldPrev[0]) * 0.5f;
    const float mR = (g[1] + s.foldPrev[1]) * 0.5f;
    const Float4 a{k * mL, k * g[0], k * mR, k * g[1]};
    const Float4 sines = sin4(a);
    const Float4 t = tanh4(0.6f * a);
    s.foldPrev = g;
    Stereo out;
    for (std::size_t ch = 0; ch < 2; ++ch) {
        const std::size_t half = 2 * ch;
        float& lowpass = s.foldLowpass[ch];
        const float s1 = lowpass + (foldFunction(sines[half], t[half]) - lowpass) * foldCoeff;
        const float s2 = s1 + (foldFunction(sines[half + 1], t[half + 1]) - s1) * foldCoeff;
        lowpass = s2;
        out[ch] = 0.82f * s2;
    }
    return out;
}

// driveSmoothed is d, the smoothed Drive.
inline Stereo drive(DriveState& s, DriveCurves& curves, const LogCoshTable& table, Stereo g,
                    float d, const DriveConstants& c) noexcept {
    if (d <= kDriveOffBelow) {
        s.foldPrev = g;
        return g;
    }
    Stereo out{};
    switch (c.driveMode) {
    case DriveTube: {
        const float k = 1.0f + 3.8f * d;
        const float norm = 1.0f + 0.35f * d;
        for (std::size_t ch = 0; ch < 2; ++ch) {
            const float x = g[ch];
            out[ch] = adaaTanh(table, x + 0.14f * d * (x * x), s.driveClipPrev[ch], k,
                               &curves.clipTerm[ch]) /
                      norm;
        }
        break;
    }
    case DriveFold:
        out = foldShaper(s, g, 1.0f + 5.2f * d, c.foldCoeff);
        break;
    case DriveDiode: {
        const float gain =
            curves.gain(d, [](float v) { return std::pow(10.0f, 24.0f * v / 20.0f); });
        const float k = 2.2f + 2.5f * d;
        for (std::size_t ch = 0; ch < 2; ++ch) {
            const float u = gain * g[ch] * 0.45f;
            out[ch] = 0.85f * adaaTanh(table, u + 0.25f * d * std::fabs(u), s.driveClipPrev[ch], k,
                                       &curves.clipTerm[ch]);
        }
        break;
    }
    default: { // DriveRect
        const float gain =
            curves.gain(d, [](float v) { return std::pow(10.0f, 24.0f * v / 20.0f); });
        // One sign for both channels, from the mono sum, so the image does not split.
        const float sign = (g[0] + g[1]) * 0.5f >= 0.0f ? 1.0f : -1.0f;
        const float norm = 1.0f + 0.45f * d;
        for (std::size_t ch = 0; ch < 2; ++ch) {
            const float r = std::fabs(gain * g[ch] * 0.45f) * (1.0f + 0.3f * sign);
            s.rectDcTrack[ch] += (r - s.rectDcTrack[ch]) * c.rectCoeff;
            out[ch] = adaaTanh(table, (r - s.rectDcTrack[ch]) / norm, s.driveClipPrev[ch], 1.8f,
                               &curves.clipTerm[ch]);
        }
        break;
    }
    }
    return out;
}

} // namespace tavren
