// Four single-precision hyperbolic tangents in one call, for the drive's fold and the LP24's
// stage between its sections. Each lane is computed in double precision as e / (e + 2) with
// e = exp(2|x|) - 1 (the reduction by ln 2 in two parts, a polynomial of degree 8 for
// exp(r) - 1, the power of two put in through the exponent's bits), then rounded once to float
// and given back the sign of x: off the correctly rounded tanh by at most one unit in the last
// place. e keeps its relative precision near zero, so small arguments need no path of their own.
// Plain SSE2 arithmetic in two double lanes with no choice of code path by processor, so every
// x86-64 machine and both systems get the same bits (the C library's own vector tanh picks its
// code by processor and rounds differently on older ones). A lane that is not a number goes
// through std::tanh with the rest of its call.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include <emmintrin.h>

namespace tavren {

using Float4 = float __attribute__((vector_size(16)));

namespace tanh4_detail {

using Double2 = double __attribute__((vector_size(16)));
using Int2 = std::int64_t __attribute__((vector_size(16)));

// tanh |x| is 1 in float from 9.01 on; clamping there keeps exp(2|x|) far inside the doubles.
constexpr float kClamp = 20.0f;

// tanh y for 0 <= y <= kClamp, both lanes.
inline Double2 tanh2(Double2 y) noexcept {
    constexpr double kOverLn2 = 1.4426950408889634;
    constexpr double kRoundingShift = 6755399441055744.0; // 1.5 * 2^52: rounds to an integer
    // ln 2 = kLn2Hi + kLn2Lo; kLn2Hi ends in 21 zero bits, so its products with k are exact.
    constexpr double kLn2Hi = 6.93147180369123816490e-01;
    constexpr double kLn2Lo = 1.90821492927058770002e-10;
    const Double2 twice = y + y;
    // twice = k ln 2 + r, |r| <= ln 2 / 2; k, at most 58, sits in the low bits of shifted.
    const Double2 shifted = twice * kOverLn2 + kRoundingShift;
    const Double2 k = shifted - kRoundingShift;
    const Double2 r = (twice - k * kLn2Hi) - k * kLn2Lo;
    // exp(r) - 1 = r + r^2 p(r), p of degree 6 fitted at the Chebyshev points of the interval:
    // within 1e-11 of it relative, which rounds to the nearest float in all but about one
    // argument in a million, and to its neighbour there. p is summed in pairs of powers rather
    // than from the top, so that the lanes wait on four multiplications in a row instead of six.
    const Double2 r2 = r * r;
    const Double2 r4 = r2 * r2;
    const Double2 low =
        (0.5 + r * 0.16666666719028936) + r2 * (0.04166666671901226 + r * 0.00833329846980059);
    const Double2 high =
        (0.001388885403566671 + r * 0.00019899285575896282) + r2 * 2.4859589834589056e-05;
    const Double2 expm1R = r + r2 * (low + r4 * high);
    // 2^k from its bits: shifted's bits are those of the shift plus k, and the shift's bits end in
    // zeros, so moving k + 1023 into the exponent drops them. Then
    // exp(twice) - 1 = 2^k (exp(r) - 1) + (2^k - 1): both terms are positive or the second is
    // zero, so nothing cancels.
    const Double2 power = std::bit_cast<Double2>((std::bit_cast<Int2>(shifted) + 1023) << 52);
    const Double2 e = power * expm1R + (power - 1.0);
    return e / (e + 2.0);
}

} // namespace tanh4_detail

inline Float4 tanh4(Float4 x) noexcept {
    using tanh4_detail::Double2;
    const __m128 v = std::bit_cast<__m128>(x);
    if (_mm_movemask_ps(_mm_cmpunord_ps(v, v)) != 0)
        return Float4{std::tanh(x[0]), std::tanh(x[1]), std::tanh(x[2]), std::tanh(x[3])};
    const __m128 sign = _mm_and_ps(v, _mm_set1_ps(-0.0f));
    const __m128 magnitude =
        _mm_min_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), v), _mm_set1_ps(tanh4_detail::kClamp));
    const Double2 a = tanh4_detail::tanh2(std::bit_cast<Double2>(_mm_cvtps_pd(magnitude)));
    const Double2 b = tanh4_detail::tanh2(
        std::bit_cast<Double2>(_mm_cvtps_pd(_mm_movehl_ps(magnitude, magnitude))));
    const __m128 y = _mm_movelh_ps(_mm_cvtpd_ps(std::bit_cast<__m128d>(a)),
                                   _mm_cvtpd_ps(std::bit_cast<__m128d>(b)));
    return std::bit_cast<Float4>(_mm_or_ps(y, sign));
}

} // namespace tavren
