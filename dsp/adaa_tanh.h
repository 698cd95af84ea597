// Soft clipper tanh(k u) / k in its first-order antiderivative form, which keeps the aliasing of
// a hard-driven clipper down without oversampling. prev is the caller's memory of the last input.
#pragma once

#include "dsp/log_cosh_table.h"

#include <cmath>

namespace tavren {

inline float adaaTanh(const LogCoshTable& table, float x, float& prev, float k) noexcept {
    if (!std::isfinite(x)) {
        prev = 0.0f;
        return 0.0f;
    }
    const double p = std::isfinite(prev) ? static_cast<double>(prev) : 0.0;
    const double kk = static_cast<double>(k > 0.05f ? k : 0.05f);
    const double xd = static_cast<double>(x);
    const double d = xd - p;
    const double m = (xd + p) * 0.5;
    double v;
    if (std::fabs(d) < 0.0001) {
        // The difference quotient loses its digits here; the midpoint value is what it tends to.
        v = std::tanh(m * kk) / kk;
    } else {
        const double kk2 = kk * kk;
        v = (logCosh(table, kk * xd) / kk2 - logCosh(table, kk * p) / kk2) / d;
    }
    prev = x;
    // v lags the input by half a sample; adding its deviation from the midpoint to the current
    // input keeps small signals undelayed.
    const double y = v - m + xd;
    return std::isfinite(y) ? static_cast<float>(y) : 0.0f;
}

inline float adaaTanh(float x, float& prev, float k) noexcept {
    return adaaTanh(logCoshTable(), x, prev, k);
}

} // namespace tavren
