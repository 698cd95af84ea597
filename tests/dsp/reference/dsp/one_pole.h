// Coefficients of the one-pole smoothers and filters that every stage uses, in single precision.
#pragma once

#include <cmath>

namespace tavren {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kPi = 3.14159265358979323846f;

// The per-sample share of the remaining distance a smoother with time constant tauSeconds moves.
inline float onePoleCoefficient(float fs, float tauSeconds) noexcept {
    return 1.0f - std::exp(-1.0f / (fs * tauSeconds));
}

// A one-pole low-pass given by its corner; twoPiCornerHz is 2 pi fc, written by each stage as
// the constant it was designed with.
inline float cornerCoefficient(float twoPiCornerHz, float fs) noexcept {
    return 1.0f - std::exp(-twoPiCornerHz / fs);
}

// Moves value toward target by the coefficient's share of the distance.
inline void smoothToward(float& value, float target, float coefficient) noexcept {
    value += (target - value) * coefficient;
}

} // namespace tavren
