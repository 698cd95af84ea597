// Four single-precision sines in one call, for the FOLD shaper's four points of a frame. Each
// lane is computed in double precision (reduction by pi/2 in three parts, the Taylor series of
// sine and cosine to the 11th and 12th power) and rounded once to float, so a lane is off the
// correctly rounded sine by at most one unit in the last place, and in practice by none. It is
// plain arithmetic in two double lanes, with no choice of code path by processor, so every
// x86-64 machine and both systems get the same bits. Arguments beyond the range the reduction
// is exact for, and those that are not finite, go through std::sin lane by lane. SSE2, the
// baseline of x86-64, is all it asks of the processor.
#pragma once

#include "dsp/lanes.h"
#include "dsp/quarter_turns.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace tavren {

namespace sin4_detail {

using quarter_turns::Double2;
using quarter_turns::Int2;

// Within this, the quadrant q stays below 2^20, so the reduction by quarter turns is exact.
constexpr double kLargest = 1.0e6;
constexpr float kLargestF = 1.0e6f;

// The series' coefficients and the reduction's constants, each a whole register.
struct alignas(16) Sin2Constants {
    quarter_turns::Constants reduction;
    Double2 sin3, sin5, sin7, sin9, sin11;
    Double2 cos2, cos4, cos6, cos8, cos10, cos12, one;
};

using lanes::splat;

inline constexpr Sin2Constants kSin2{
    quarter_turns::kConstants,
    splat(-0.16666666666666666),
    splat(0.008333333333333333),
    splat(-1.984126984126984e-4),
    splat(2.7557319223985893e-6),
    splat(-2.505210838544172e-8),
    splat(-0.5),
    splat(4.1666666666666664e-2),
    splat(-1.388888888888889e-3),
    splat(2.48015873015873e-5),
    splat(-2.755731922398589e-7),
    splat(2.08767569878681e-9),
    splat(1.0),
};

// Both lanes' sines; quadrant and reduced argument as in a scalar sine.
inline Double2 sin2(Double2 x) noexcept {
    const Sin2Constants* k = &lanes::fromMemory(kSin2);
    const quarter_turns::Reduced reduced = quarter_turns::reduce(x, k->reduction);
    // The low bits of the shifted value's mantissa hold q modulo 4.
    const Int2 quadrant = std::bit_cast<Int2>(reduced.shifted);
    const Double2 r = reduced.r;
    const Double2 r2 = r * r;
    const Double2 sinR =
        r + r * r2 * (k->sin3 + r2 * (k->sin5 + r2 * (k->sin7 + r2 * (k->sin9 + r2 * k->sin11))));
    const Double2 cosR =
        k->one +
        r2 * (k->cos2 +
              r2 * (k->cos4 + r2 * (k->cos6 + r2 * (k->cos8 + r2 * (k->cos10 + r2 * k->cos12)))));
    // Odd quadrants take the cosine; quadrants 2 and 3 flip the sign.
    const Int2 useCos = -(quadrant & 1);
    const Int2 picked =
        (std::bit_cast<Int2>(cosR) & useCos) | (std::bit_cast<Int2>(sinR) & ~useCos);
    return std::bit_cast<Double2>(picked ^ ((quadrant & 2) << 62));
}

} // namespace sin4_detail

inline Float4 sin4(Float4 x) noexcept {
    const __m128 v = std::bit_cast<__m128>(x);
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
    // Beyond the range, or not finite (a NaN fails the comparison).
    if (_mm_movemask_ps(_mm_cmpnle_ps(magnitude, _mm_set1_ps(sin4_detail::kLargestF))) != 0)
        return Float4{std::sin(x[0]), std::sin(x[1]), std::sin(x[2]), std::sin(x[3])};
    const lanes::Widened in = lanes::widen(v);
    const __m128 y = lanes::narrow(sin4_detail::sin2(in.low), sin4_detail::sin2(in.high));
    // The reduction turns -0 into +0; a zero is its own sine.
    return std::bit_cast<Float4>(_mm_or_ps(y, _mm_and_ps(v, _mm_cmpeq_ps(v, _mm_setzero_ps()))));
}

} // namespace tavren
