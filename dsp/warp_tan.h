// The tangent of a filter section's warp, pi fc / fs for fc / fs in [0.0002, 0.46], two lanes in
// one call. Each lane is computed in double precision (the argument less a quarter turn above
// pi/4, the Taylor series of sine and cosine to the 15th and 16th power there, and their
// quotient) and rounded once to float, so a lane is off the correctly rounded tangent by at most
// one unit in the last place, and in practice by none. Plain SSE2 arithmetic with no choice of
// code path by processor: every x86-64 machine and both systems get the same bits, and a lane
// gives the same bits whether its neighbour is another frame's warp or a copy of its own.
#pragma once

#include "dsp/quarter_turns.h"

#include <bit>
#include <cstdint>

namespace tavren {

namespace warp_tan_detail {

using quarter_turns::Double2;
using quarter_turns::Int2;

// tan x for 0 <= x <= 1.45 (the largest warp argument is pi 0.46 = 1.4451).
inline Double2 tan2(Double2 x) noexcept {
    const quarter_turns::Reduced reduced = quarter_turns::reduce(x); // q is 0 below pi/4, 1 above
    const Double2 r = reduced.r;
    const Double2 r2 = r * r;
    const Double2 sinR =
        r +
        r * r2 *
            (-1.6666666666666666e-1 +
             r2 * (8.333333333333333e-3 + r2 * (-1.984126984126984e-4 +
                                                r2 * (2.7557319223985893e-6 +
                                                      r2 * (-2.505210838544172e-8 +
                                                            r2 * (1.6059043836821613e-10 +
                                                                  r2 * -7.647163731819816e-13))))));
    const Double2 cosR =
        1.0 + r2 * (-0.5 + r2 * (4.1666666666666664e-2 +
                                 r2 * (-1.388888888888889e-3 +
                                       r2 * (2.48015873015873e-5 +
                                             r2 * (-2.755731922398589e-7 +
                                                   r2 * (2.08767569878681e-9 +
                                                         r2 * (-1.1470745597729725e-11 +
                                                               r2 * 4.779477332387385e-14)))))));
    // Above pi/4, tan(r + pi/2) = -cos r / sin r.
    const Int2 above = -(std::bit_cast<Int2>(reduced.shifted) & 1);
    const Int2 sinBits = std::bit_cast<Int2>(sinR), cosBits = std::bit_cast<Int2>(cosR);
    const Int2 minusCosBits = std::bit_cast<Int2>(-cosR);
    const Double2 num = std::bit_cast<Double2>((minusCosBits & above) | (sinBits & ~above));
    const Double2 den = std::bit_cast<Double2>((sinBits & above) | (cosBits & ~above));
    return num / den;
}

} // namespace warp_tan_detail

// The warps of two sections, or of two frames: tan(pi w) for clamped w in [0.0002, 0.46], the
// product pi w rounded to float first.
struct WarpPair {
    float first;
    float second;
};

inline WarpPair warpTan2(float clampedW0, float clampedW1) noexcept {
    constexpr float kPiF = 3.14159265358979323846f;
    using warp_tan_detail::Double2;
    const Double2 x{static_cast<double>(kPiF * clampedW0), static_cast<double>(kPiF * clampedW1)};
    const Double2 t = warp_tan_detail::tan2(x);
    return {static_cast<float>(t[0]), static_cast<float>(t[1])};
}

// One warp: warpTan2's first lane. Out of line, since it runs only where a cached warp misses,
// and the block loop keeps its inlining for the per-sample stages.
float warpTan(float clampedW) noexcept;

} // namespace tavren
