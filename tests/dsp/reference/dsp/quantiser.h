// Fractional bit-depth quantiser with three curves: LINEAR, MU-LAW (mu = 64 companding around a
// uniform grid) and ASYM (a grid shifted off zero, folded back above full scale).
#pragma once

#include "dsp/cached_curve.h"
#include "dsp/param_curves.h"
#include "dsp/stereo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace tavren {

enum CrushMode : int { CrushLinear = 0, CrushMuLaw = 1, CrushAsym = 2 };

constexpr float kUnquantisedFromBits = 15.95f;
constexpr float kMuLawLog = 4.17438727f; // ln 65

struct QuantiserGrid {
    float bits = 16.0f;
    float levels = 0.0f; // 2^(bits - 1), fractional for fractional depths
    float inv = 0.0f;
};

// The per-sample curves: the bit depth of the smoothed Bits, its level count and step, and for
// MU-LAW the compander of each channel's input and the expander of its quantised value. The reducer
// holds its output for several samples, so the compander's input repeats.
struct QuantiserCurves {
    CachedCurve bits;
    CachedCurve levels;
    CachedCurve inverse; // the grid step, 1 / levels
    std::array<CachedCurve, 2> compand;
    std::array<CachedCurve, 2> expand;
};

inline QuantiserGrid quantiserGrid(QuantiserCurves& curves, float bitsSmoothed) noexcept {
    QuantiserGrid g;
    g.bits = curves.bits(bitsSmoothed, curves::bitDepth);
    g.levels = curves.levels(g.bits, [](float b) { return std::pow(2.0f, b) * 0.5f; });
    g.inv = curves.inverse(g.levels, [](float l) { return 1.0f / (l > 0.5f ? l : 0.5f); });
    return g;
}

inline bool quantiserActive(const QuantiserGrid& g) noexcept {
    return g.bits < kUnquantisedFromBits;
}

inline float clampSymmetric(float x, float limit) noexcept {
    return x < -limit ? -limit : (x > limit ? limit : x);
}

// Rounds halves away from zero, as the grid wants, without a library call: below 2^23 the
// truncation and the distance to it are exact, and from there on every float is whole already
// (NaN and infinities come back as they are). The same bits as glibc's roundf for every float;
// some C libraries' roundf take 0.49999997 up to 1.
inline float roundHalfAway(float x) noexcept {
    const float a = std::fabs(x);
    if (!(a < 8388608.0f)) return x;
    const auto whole = static_cast<float>(static_cast<std::int32_t>(a));
    return std::copysign(a - whole >= 0.5f ? whole + 1.0f : whole, x);
}

inline float crushLinear(float x, const QuantiserGrid& g) noexcept {
    return clampSymmetric(roundHalfAway(x * g.levels) * g.inv, 1.2f);
}

inline float crushMuLaw(float x, const QuantiserGrid& g, CachedCurve& compand,
                        CachedCurve& expand) noexcept {
    const float a = std::min(std::fabs(x), 1.0f);
    const float magnitude =
        compand(a, [](float v) { return std::log(1.0f + 64.0f * v) / kMuLawLog; });
    const float c = x >= 0.0f ? magnitude : -magnitude;
    const float q = clampSymmetric(roundHalfAway(c * g.levels) * g.inv, 1.0f);
    const float e =
        expand(std::fabs(q), [](float v) { return (std::exp(kMuLawLog * v) - 1.0f) / 64.0f; });
    return q >= 0.0f ? e : -e;
}

inline float crushAsym(float x, const QuantiserGrid& g) noexcept {
    float y = roundHalfAway((x + 0.18f * g.inv) * g.levels) * g.inv - 0.08f * g.inv;
    if (y > 1.0f)
        y = 2.0f - y;
    else if (y < -1.0f)
        y = -2.0f - y;
    return clampSymmetric(y, 1.1f);
}

inline Stereo crushQuantiser(int crushMode, Stereo x, const QuantiserGrid& g,
                             QuantiserCurves& curves) noexcept {
    if (!quantiserActive(g)) return x;
    for (std::size_t ch = 0; ch < 2; ++ch) {
        switch (crushMode) {
        case CrushLinear:
            x[ch] = crushLinear(x[ch], g);
            break;
        case CrushMuLaw:
            x[ch] = crushMuLaw(x[ch], g, curves.compand[ch], curves.expand[ch]);
            break;
        default:
            x[ch] = crushAsym(x[ch], g);
            break;
        }
    }
    return x;
}

} // namespace tavren
