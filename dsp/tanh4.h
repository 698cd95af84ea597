// Four single-precision hyperbolic tangents in one call, for the drive's fold and the LP24's
// stage between its sections. Each lane is computed in double precision as e / (e + 2) with
// e = exp(2|x|) - 1 (the reduction by ln 2 in two parts, a polynomial of degree 8 for
// exp(r) - 1, the power of two put in through the exponent's bits), then rounded once to float
// and given back the sign of x: off the correctly rounded tanh by at most one unit in the last
// place, and on it for all but about one float in a million. That matters: a last-bit change in
// front of a coarse quantiser moves whole steps, so a tanh that is merely within one unit (a
// single-precision evaluation is one unit off for a thousand times as many floats) drifts from
// the reference engine beyond what the drift test allows on one of the two systems. e keeps its
// relative precision near zero, so small arguments need no path of their own. Plain SSE2
// arithmetic in two double lanes with no choice of code path by processor, so every x86-64
// machine and both systems get the same bits (the C library's own vector tanh picks its code by
// processor and rounds differently on older ones). A lane that is not a number goes through
// std::tanh with the rest of its call.
#pragma once

#include "dsp/lanes.h"

#include <bit>
#include <cmath>

namespace tavren {

namespace tanh4_detail {

using lanes::Double2;
using lanes::Int2;
using lanes::splat;

// tanh |x| is 1 in float from 9.01 on; clamping there keeps exp(2|x|) far inside the doubles.
constexpr float kClamp = 20.0f;

// Each constant a whole register, so that it can be an operand from memory.
struct alignas(16) Tanh2Constants {
    Double2 overLn2;
    Double2 roundingShift; // 1.5 * 2^52: adding it rounds to an integer
    // ln 2 = ln2High + ln2Low; ln2High ends in 21 zero bits, so its products with k are exact.
    Double2 ln2High, ln2Low;
    // exp(r) - 1 = r + r^2 p(r), p = p0 + p1 r + ... + p6 r^6.
    Double2 p0, p1, p2, p3, p4, p5, p6;
    Double2 one, two;
};

inline constexpr Tanh2Constants kTanh2{
    splat(1.4426950408889634),
    splat(6755399441055744.0),
    splat(6.93147180369123816490e-01),
    splat(1.90821492927058770002e-10),
    // Fitted at the Chebyshev points of |r| <= ln 2 / 2: within 1e-11 of exp(r) - 1 relative.
    splat(0.5),
    splat(0.16666666719028936),
    splat(0.04166666671901226),
    splat(0.00833329846980059),
    splat(0.001388885403566671),
    splat(0.00019899285575896282),
    splat(2.4859589834589056e-05),
    splat(1.0),
    splat(2.0),
};

// tanh y for 0 <= y <= kClamp, both lanes.
inline Double2 tanh2(Double2 y) noexcept {
    const Tanh2Constants* c = &lanes::fromMemory(kTanh2);
    const Double2 twice = y + y;
    // twice = k ln 2 + r, |r| <= ln 2 / 2; k, at most 58, sits in the low bits of shifted.
    const Double2 shifted = twice * c->overLn2 + c->roundingShift;
    const Double2 k = shifted - c->roundingShift;
    const Double2 r = (twice - k * c->ln2High) - k * c->ln2Low;
    // p summed in pairs of powers rather than from the top, so that the lanes wait on four
    // multiplications in a row instead of six.
    const Double2 r2 = r * r;
    const Double2 r4 = r2 * r2;
    const Double2 low = (c->p0 + r * c->p1) + r2 * (c->p2 + r * c->p3);
    const Double2 high = (c->p4 + r * c->p5) + r2 * c->p6;
    const Double2 expm1R = r + r2 * (low + r4 * high);
    // 2^k from its bits: shifted's bits are those of the shift plus k, and the shift's bits end in
    // zeros, so moving k + 1023 into the exponent drops them. Then
    // exp(twice) - 1 = 2^k (exp(r) - 1) + (2^k - 1): both terms are positive or the second is
    // zero, so nothing cancels.
    const Double2 power = std::bit_cast<Double2>((std::bit_cast<Int2>(shifted) + 1023) << 52);
    const Double2 e = power * expm1R + (power - c->one);
    return e / (e + c->two);
}

} // namespace tanh4_detail

inline Float4 tanh4(Float4 x) noexcept {
    const __m128 v = std::bit_cast<__m128>(x);
    if (_mm_movemask_ps(_mm_cmpunord_ps(v, v)) != 0)
        return Float4{std::tanh(x[0]), std::tanh(x[1]), std::tanh(x[2]), std::tanh(x[3])};
    const __m128 sign = _mm_and_ps(v, _mm_set1_ps(-0.0f));
    const __m128 magnitude =
        _mm_min_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), v), _mm_set1_ps(tanh4_detail::kClamp));
    const lanes::Widened in = lanes::widen(magnitude);
    const __m128 y = lanes::narrow(tanh4_detail::tanh2(in.low), tanh4_detail::tanh2(in.high));
    return std::bit_cast<Float4>(_mm_or_ps(y, sign));
}

} // namespace tavren
