// Soft clipper tanh(k u) / k in its first-order antiderivative form, which keeps the aliasing of
// a hard-driven clipper down without oversampling. prev is the caller's memory of the last input.
#pragma once

#include "dsp/log_cosh_table.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace tavren {

// The antiderivative term logCosh(k x) / k^2 of the last input, keyed by the exact bits of x and
// k: the next call needs the same term for its previous input, and finds it here instead of
// evaluating it again. A pure function of its key, so a reset of prev never makes it wrong.
struct AdaaTerm {
    std::uint32_t xBits = 0;
    std::uint32_t kBits = 0;
    double value = 0.0;
    bool valid = false;
};

inline double adaaAntiderivative(const LogCoshTable& table, float x, float k, double kk, double kk2,
                                 AdaaTerm* term) noexcept {
    const auto xBits = std::bit_cast<std::uint32_t>(x);
    const auto kBits = std::bit_cast<std::uint32_t>(k);
    if (term != nullptr && term->valid && term->xBits == xBits && term->kBits == kBits)
        return term->value;
    return logCosh(table, kk * static_cast<double>(x)) / kk2;
}

// The clipper; term, when given, carries the last antiderivative term between calls.
inline float adaaTanh(const LogCoshTable& table, float x, float& prev, float k,
                      AdaaTerm* term = nullptr) noexcept {
    if (!std::isfinite(x)) {
        prev = 0.0f;
        return 0.0f;
    }
    const float pf = std::isfinite(prev) ? prev : 0.0f;
    const float kf = k > 0.05f ? k : 0.05f;
    const double p = static_cast<double>(pf);
    const double kk = static_cast<double>(kf);
    const double xd = static_cast<double>(x);
    const double d = xd - p;
    const double m = (xd + p) * 0.5;
    double v;
    if (std::fabs(d) < 0.0001) {
        // The difference quotient loses its digits here; the midpoint value is what it tends to.
        v = std::tanh(m * kk) / kk;
        if (term != nullptr) term->valid = false;
    } else {
        const double kk2 = kk * kk;
        const double fx = logCosh(table, kk * xd) / kk2;
        const double fp = adaaAntiderivative(table, pf, kf, kk, kk2, term);
        v = (fx - fp) / d;
        if (term != nullptr)
            *term = {std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(kf), fx, true};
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
