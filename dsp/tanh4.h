// Four single-precision hyperbolic tangents in one call, for the drive's fold and the LP24's
// stage between its sections. All four lanes are worked in one single-precision register, on
// the magnitude of x, in three pieces chosen lane by lane:
// - below 2^-12, x itself;
// - below 0.5493 (where tanh reaches 1/2), the odd polynomial x + x^3 p(x^2): x itself is the
//   leading term, so the correction stays small;
// - up to 1.125, a polynomial of degree 7 about 0.84375 whose constant term is carried in two
//   floats, since rounding it to one would already cost half a unit in the last place;
// - beyond, 1 - 2 / (exp(2|x|) + 1), where the quotient is small enough (below 0.2) that its
//   own rounding errors shrink to well under a unit of the result.
// Checked over every float: off (float) tanh((double) x) by at most one unit in the last place.
// Plain SSE2 arithmetic with no choice of code path by processor and no call into the C library,
// so every x86-64 machine and both systems get the same bits; the sign of x is put back at the
// end, so the function is odd to the bit and -0 gives -0. A lane that is not a number gives a
// NaN.
#pragma once

#include <bit>
#include <cstdint>

#include <emmintrin.h>

namespace tavren {

using Float4 = float __attribute__((vector_size(16)));

namespace tanh4_detail {

using Int4 = std::int32_t __attribute__((vector_size(16)));

constexpr Float4 splat(float c) noexcept {
    return Float4{c, c, c, c};
}

struct Tanh4Constants {
    Float4 signBit;
    Float4 clamp; // tanh |x| is 1 in float from 9.01 on; exp(2 |x|) stays far inside the floats
    // Below this, tanh x rounds to x. The pieces work on arguments raised to it, so that no
    // square or power of a small argument falls among the subnormal floats, whose arithmetic
    // costs the processor many times a normal operation.
    Float4 tinyEnd;
    // Below smallEnd: x + x^3 (small[0] + x^2 small[1] + ... + x^8 small[4]).
    Float4 small[5];
    Float4 smallEnd;
    // Up to middleEnd: middleHigh + (middleLow + t middle[0] + ... + t^7 middle[6]),
    // t = |x| - middleCentre (exact, both are within a factor of two of each other).
    Float4 middleCentre, middleHigh, middleLow;
    Float4 middle[7];
    Float4 middleEnd;
    // exp(2 |x|) = 2^k exp(r), 2 |x| = k ln 2 + r; ln 2 = ln2High + ln2Low, ln2High ending in
    // zeros so that its products with k (at most 28) are exact.
    Float4 overLn2, roundingShift, ln2High, ln2Low, one, two;
    // exp(r) = 1 + r + r^2 (exp[0] + r exp[1] + r^2 exp[2] + r^3 exp[3]), |r| <= ln 2 / 2.
    Float4 exp[4];
};

// Fitted (minimax, relative error, float coefficients) over each piece's interval.
inline constexpr Tanh4Constants kConstants{
    splat(-0.0f),
    splat(9.5f),
    splat(0x1p-12f),
    {splat(-0.3333331644535064697265625f), splat(0.13332559168338775634765625f),
     splat(-5.3850136697292327880859375e-2f), splat(2.10645459592342376708984375e-2f),
     splat(-6.266039796173572540283203125e-3f)},
    splat(0.5493f),
    splat(0.84375f),
    splat(0.687790215015411376953125f),
    splat(-6.452832934655816643498837947845458984375e-9f),
    {splat(0.526944577693939208984375f), splat(-0.362428724765777587890625f),
     splat(7.3631383478641510009765625e-2f), splat(7.0254199206829071044921875e-2f),
     splat(-6.124253571033477783203125e-2f), splat(8.907139301300048828125e-3f),
     splat(1.4820826239883899688720703125e-2f)},
    splat(1.125f),
    splat(1.44269504088896341f),
    splat(12582912.0f), // 1.5 * 2^23: adding it rounds to an integer
    splat(0.693145751953125f),
    splat(1.428606765330187045e-06f),
    splat(1.0f),
    splat(2.0f),
    {splat(0.499992311000823974609375f), splat(0.1666711270809173583984375f),
     splat(4.18901778757572174072265625e-2f), splat(8.312688209116458892822265625e-3f)},
};

// The constants through a pointer the compiler cannot see into: it then uses them as memory
// operands, where with their values known it builds every splat from a scalar load and a
// shuffle at each use, which doubled the instructions of a call. The empty statement costs
// nothing and is hoisted out of loops like any load of the pointer.
inline const Tanh4Constants& constants() noexcept {
    const Tanh4Constants* c = &kConstants;
    asm("" : "+r"(c));
    return *c;
}

} // namespace tanh4_detail

inline Float4 tanh4(Float4 x) noexcept {
    using tanh4_detail::Int4;
    const tanh4_detail::Tanh4Constants& c = tanh4_detail::constants();
    const __m128 v = std::bit_cast<__m128>(x);
    const __m128 signBit = std::bit_cast<__m128>(c.signBit);
    const Float4 ax = std::bit_cast<Float4>(
        _mm_min_ps(_mm_andnot_ps(signBit, v), std::bit_cast<__m128>(c.clamp)));

    const Float4 a = std::bit_cast<Float4>(
        _mm_max_ps(std::bit_cast<__m128>(ax), std::bit_cast<__m128>(c.tinyEnd)));

    const Float4 x2 = a * a;
    const Float4 small =
        a +
        (a * x2) * (c.small[0] +
                    x2 * (c.small[1] + x2 * (c.small[2] + x2 * (c.small[3] + x2 * c.small[4]))));

    const Float4 t = a - c.middleCentre;
    const Float4 middle =
        c.middleHigh +
        (c.middleLow +
         t * (c.middle[0] +
              t * (c.middle[1] +
                   t * (c.middle[2] +
                        t * (c.middle[3] +
                             t * (c.middle[4] + t * (c.middle[5] + t * c.middle[6])))))));

    const Float4 twice = a + a;
    // k sits in the low bits of shifted; moving them into the exponent scales exp(r) by 2^k.
    const Float4 shifted = twice * c.overLn2 + c.roundingShift;
    const Float4 k = shifted - c.roundingShift;
    const Float4 r = (twice - k * c.ln2High) - k * c.ln2Low;
    const Float4 expR =
        c.one + (r + (r * r) * (c.exp[0] + r * (c.exp[1] + r * (c.exp[2] + r * c.exp[3]))));
    const Float4 exp2x =
        std::bit_cast<Float4>((std::bit_cast<Int4>(shifted) << 23) + std::bit_cast<Int4>(expR));
    const Float4 large = c.one - c.two / (exp2x + c.one);

    // Each lane picks its piece; a NaN compares false everywhere and is made a NaN again below.
    Int4 y = std::bit_cast<Int4>(middle);
    y ^= (ax < c.smallEnd) & (std::bit_cast<Int4>(small) ^ y);
    y ^= (ax >= c.middleEnd) & (std::bit_cast<Int4>(large) ^ y);
    y ^= (ax < c.tinyEnd) & (std::bit_cast<Int4>(ax) ^ y);
    const __m128 signed_ = _mm_or_ps(std::bit_cast<__m128>(y), _mm_and_ps(v, signBit));
    return std::bit_cast<Float4>(_mm_or_ps(signed_, _mm_cmpunord_ps(v, v)));
}

} // namespace tavren
