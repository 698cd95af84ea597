// Four single-precision sines in one call, for the FOLD shaper's four points of a frame.
//
// Up to kFastLargest in magnitude, which holds every argument of a signal up to 40 dB above
// full scale at the fold's largest drive and brightest pre-tone, the four lanes share one float
// register: a reduction by pi/2 in four parts whose products are exact, the reduced argument kept
// as a float and the part it rounded away, and fitted polynomials for sine and cosine. A lane is
// within one unit in the last place of the correctly rounded sine (checked for every float of that
// range), and odd to the bit. Beyond it, up to kLargest, a lane is computed in double precision
// (reduction by pi/2 in three parts, the Taylor series to the 11th and 12th power) and rounded once
// to float; beyond that, or not finite, it goes through std::sin. Each lane takes its path by its
// own input alone, and all of it is plain SSE2 arithmetic with no choice of code path by processor,
// so every x86-64 machine and both systems get the same bits.
#pragma once

#include "dsp/quarter_turns.h"
#include "dsp/tanh4.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include <emmintrin.h>

namespace tavren {

namespace sin4_detail {

using quarter_turns::Double2;
using quarter_turns::Int2;
using Int4 = std::int32_t __attribute__((vector_size(16)));

// Below this the quadrant q has at most 12 bits, so its products with the first three parts of
// pi/2 (12 bits each) are exact.
constexpr float kFastLargest = 4096.0f;

// Within this, the quadrant q stays below 2^20, so the double reduction by quarter turns is
// exact.
constexpr double kLargest = 1.0e6;
constexpr float kLargestF = 1.0e6f;

// The fast path's constants, each a whole register.
struct alignas(16) FastConstants {
    Float4 twoOverPi, roundingShift;
    Float4 halfPi1, halfPi2, halfPi3, halfPi4;
    Float4 sin3, sin5, sin7;
    Float4 cos2, cos4, cos6, cos8, one;
};

constexpr Float4 splat(float c) noexcept {
    return Float4{c, c, c, c};
}

inline constexpr FastConstants kFast{
    splat(0.636619772f),
    splat(12582912.0f), // 1.5 * 2^23: rounds to an integer
    // pi/2 in four parts: the first two are its first 24 bits, so m - q (part 1) - q (part 2)
    // is exact, and the third has 12 bits, so its product with q is too.
    splat(0x1.92p0f),
    splat(0x1.fb4p-12f),
    splat(0x1.444p-24f),
    splat(0x1.68c234p-39f),
    // Fitted for least relative error on |r| <= pi/4: the sine within 3.8e-9, the cosine within
    // 1.2e-10.
    splat(-0.166666552f),
    splat(0.0083321603f),
    splat(-0.000195152083f),
    splat(-0.5f),
    splat(0.0416666456f),
    splat(-0.00138873153f),
    splat(2.44330731e-05f),
    splat(1.0f),
};

// sin m for 0 <= m <= kFastLargest, four lanes; the sign of each lane's input is given back in
// sign (its sign bit alone), so the result is odd.
inline Float4 sinFast(Float4 m, Int4 sign) noexcept {
    // Read through a pointer the compiler cannot see into, so that each constant is an operand
    // from memory: seeing the values, GCC rebuilds every one from a scalar at each call, two
    // instructions apiece.
    const FastConstants* k = &kFast;
    asm("" : "+r"(k));
    const Float4 shifted = m * k->twoOverPi + k->roundingShift;
    const Float4 q = shifted - k->roundingShift;
    const Float4 u = (m - q * k->halfPi1) - q * k->halfPi2;
    const Float4 p3 = q * k->halfPi3;
    // The reduced argument is r + rLow: r the float nearest, rLow what the subtraction rounded
    // off (exact, as |u| >= |p3|) less the last part. Without rLow, r's own rounding would put
    // a lane two units off where the sine lies just below a power of two.
    const Float4 r = u - p3;
    const Float4 rLow = ((u - r) - p3) - q * k->halfPi4;
    // sin(r + rLow) = sin r + rLow cos r and cos(r + rLow) = cos r - rLow sin r to what a float
    // holds; the sine takes rLow for rLow cos r, which leaves out at most 0.15 of a unit of r.
    const Float4 r2 = r * r;
    const Float4 sinR = r + (r * r2 * (k->sin3 + r2 * (k->sin5 + r2 * k->sin7)) + rLow);
    const Float4 cosR =
        k->one + (r2 * (k->cos2 + r2 * (k->cos4 + r2 * (k->cos6 + r2 * k->cos8))) - r * rLow);
    // The low bits of shifted hold q: odd quadrants take the cosine, quadrants 2 and 3 flip the
    // sign.
    const Int4 quadrant = std::bit_cast<Int4>(shifted);
    const Int4 useCos = (quadrant << 31) >> 31;
    const Int4 picked =
        (std::bit_cast<Int4>(cosR) & useCos) | (std::bit_cast<Int4>(sinR) & ~useCos);
    return std::bit_cast<Float4>(picked ^ (((quadrant << 30) ^ sign) & INT32_MIN));
}

// Both lanes' sines; quadrant and reduced argument as in a scalar sine.
inline Double2 sin2(Double2 x) noexcept {
    const quarter_turns::Reduced reduced = quarter_turns::reduce(x);
    // The low bits of the shifted value's mantissa hold q modulo 4.
    const Int2 quadrant = std::bit_cast<Int2>(reduced.shifted);
    const Double2 r = reduced.r;
    const Double2 r2 = r * r;
    const Double2 sinR =
        r + r * r2 *
                (-0.16666666666666666 +
                 r2 * (0.008333333333333333 +
                       r2 * (-1.984126984126984e-4 +
                             r2 * (2.7557319223985893e-6 + r2 * -2.505210838544172e-8))));
    const Double2 cosR =
        1.0 +
        r2 * (-0.5 + r2 * (4.1666666666666664e-2 +
                           r2 * (-1.388888888888889e-3 +
                                 r2 * (2.48015873015873e-5 +
                                       r2 * (-2.755731922398589e-7 + r2 * 2.08767569878681e-9)))));
    // Odd quadrants take the cosine; quadrants 2 and 3 flip the sign.
    const Int2 useCos = -(quadrant & 1);
    const Int2 picked =
        (std::bit_cast<Int2>(cosR) & useCos) | (std::bit_cast<Int2>(sinR) & ~useCos);
    return std::bit_cast<Double2>(picked ^ ((quadrant & 2) << 62));
}

// The lanes beyond kFastLargest, or not finite, replace theirs in fast; the others keep it.
[[gnu::cold, gnu::noinline]] inline Float4 sinWide(Float4 x, Float4 fast) noexcept {
    const __m128 v = std::bit_cast<__m128>(x);
    const __m128 y = _mm_movelh_ps(
        _mm_cvtpd_ps(std::bit_cast<__m128d>(sin2(std::bit_cast<Double2>(_mm_cvtps_pd(v))))),
        _mm_cvtpd_ps(std::bit_cast<__m128d>(
            sin2(std::bit_cast<Double2>(_mm_cvtps_pd(_mm_movehl_ps(v, v)))))));
    // The double reduction turns -0 into +0; a zero is its own sine.
    Float4 out =
        std::bit_cast<Float4>(_mm_or_ps(y, _mm_and_ps(v, _mm_cmpeq_ps(v, _mm_setzero_ps()))));
    for (int lane = 0; lane < 4; ++lane) {
        const float magnitude = std::fabs(x[lane]);
        if (magnitude <= kFastLargest)
            out[lane] = fast[lane];
        else if (!(magnitude <= kLargestF))
            out[lane] = std::sin(x[lane]);
    }
    return out;
}

} // namespace sin4_detail

inline Float4 sin4(Float4 x) noexcept {
    using sin4_detail::Int4;
    const Int4 bits = std::bit_cast<Int4>(x);
    const Float4 magnitude = std::bit_cast<Float4>(bits & INT32_MAX);
    const Float4 fast = sin4_detail::sinFast(magnitude, bits);
    // Beyond the fast range, or not finite (a NaN fails the comparison).
    const __m128 inRange =
        _mm_cmple_ps(std::bit_cast<__m128>(magnitude), _mm_set1_ps(sin4_detail::kFastLargest));
    if (_mm_movemask_ps(inRange) != 0xf) [[unlikely]]
        return sin4_detail::sinWide(x, fast);
    return fast;
}

} // namespace tavren
