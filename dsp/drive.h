// Drive with four characters: TUBE (asymmetric soft clip), FOLD (2x oversampled sine fold),
// DIODE (pushed, asymmetric clip) and RECT (full-wave rectifier with a DC tracker).
#pragma once

#include "dsp/adaa_tanh.h"
#include "dsp/cached_curve.h"
#include "dsp/sin4.h"
#include "dsp/stereo.h"
#include "dsp/tanh4.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>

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

// FOLD over up to kMostFoldFrames frames at once, frame i's input at x[i] (replaced by its
// output) and its smoothed Drive at d(i): foldShaper's operations frame by frame, placed so that
// the sines and tangents of every frame, which need no state, come first and the low-passes,
// which carry it, after them. The half-sample point needs the frame before, which is the last
// input whatever the drive was.
constexpr std::int32_t kMostFoldFrames = 32;

template <typename InputAt, typename DriveAt>
inline void foldFrames(DriveState& s, std::int32_t count, InputAt x, DriveAt d,
                       float foldCoeff) noexcept {
    std::array<Float4, kMostFoldFrames> folded;
    std::array<bool, kMostFoldFrames> active;
    Stereo prev = s.foldPrev;
    for (std::int32_t i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const Stereo g = x(i);
        const float di = d(i);
        active[at] = di > kDriveOffBelow;
        if (active[at]) {
            const float k = 1.0f + 5.2f * di;
            // Lanes: half-sample point L, sample L, half-sample point R, sample R. The sample
            // lanes take (g + g) * 0.5, which is g to the bit.
            const Float4 now{g[0], g[0], g[1], g[1]};
            const Float4 before{prev[0], g[0], prev[1], g[1]};
            const Float4 a = k * ((now + before) * 0.5f);
            folded[at] = sin4(a) + 0.35f * tanh4(0.6f * a);
        }
        prev = g;
    }
    s.foldPrev = prev;
    // Both channels' low-passes side by side (lanes L, R, and a copy of each).
    Float4 lowpass{s.foldLowpass[0], s.foldLowpass[1], s.foldLowpass[0], s.foldLowpass[1]};
    for (std::int32_t i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (!active[at]) continue;
        const Float4 f = folded[at];
        const Float4 half = __builtin_shufflevector(f, f, 0, 2, 0, 2);
        const Float4 sample = __builtin_shufflevector(f, f, 1, 3, 1, 3);
        const Float4 s1 = lowpass + (half - lowpass) * foldCoeff;
        lowpass = s1 + (sample - s1) * foldCoeff;
        const Float4 out = 0.82f * lowpass;
        x(i) = Stereo{out[0], out[1]};
    }
    s.foldLowpass = {lowpass[0], lowpass[1]};
}

// driveSmoothed is d, the smoothed Drive; kMode is the block's DriveMode.
template <int kMode>
inline Stereo driveAs(DriveState& s, DriveCurves& curves, const LogCoshTable& table, Stereo g,
                      float d, const DriveConstants& c) noexcept {
    if (d <= kDriveOffBelow) {
        s.foldPrev = g;
        return g;
    }
    Stereo out{};
    if constexpr (kMode == DriveTube) {
        const float k = 1.0f + 3.8f * d;
        const float norm = 1.0f + 0.35f * d;
        for (std::size_t ch = 0; ch < 2; ++ch) {
            const float x = g[ch];
            out[ch] = adaaTanh(table, x + 0.14f * d * (x * x), s.driveClipPrev[ch], k,
                               &curves.clipTerm[ch]) /
                      norm;
        }
    } else if constexpr (kMode == DriveFold) {
        out = foldShaper(s, g, 1.0f + 5.2f * d, c.foldCoeff);
    } else if constexpr (kMode == DriveDiode) {
        const float gain =
            curves.gain(d, [](float v) { return std::pow(10.0f, 24.0f * v / 20.0f); });
        const float k = 2.2f + 2.5f * d;
        for (std::size_t ch = 0; ch < 2; ++ch) {
            const float u = gain * g[ch] * 0.45f;
            out[ch] = 0.85f * adaaTanh(table, u + 0.25f * d * std::fabs(u), s.driveClipPrev[ch], k,
                                       &curves.clipTerm[ch]);
        }
    } else { // DriveRect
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
    }
    return out;
}

// Calls fn with the block's DriveMode as a compile-time constant, so a loop over a chunk can
// pick the character once instead of at every sample.
template <typename Fn>
inline void withDriveMode(int driveMode, Fn fn) {
    switch (driveMode) {
    case DriveTube:
        fn(std::integral_constant<int, DriveTube>{});
        break;
    case DriveFold:
        fn(std::integral_constant<int, DriveFold>{});
        break;
    case DriveDiode:
        fn(std::integral_constant<int, DriveDiode>{});
        break;
    default:
        fn(std::integral_constant<int, DriveRect>{});
        break;
    }
}

inline Stereo drive(DriveState& s, DriveCurves& curves, const LogCoshTable& table, Stereo g,
                    float d, const DriveConstants& c) noexcept {
    Stereo out{};
    withDriveMode(c.driveMode, [&](auto mode) {
        out = driveAs<decltype(mode)::value>(s, curves, table, g, d, c);
    });
    return out;
}

} // namespace tavren
