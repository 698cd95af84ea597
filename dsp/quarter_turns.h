// Two double lanes reduced by quarter turns, as the engine's sines and tangents start: x is
// q pi/2 + r with r within pi/4 of zero, pi/2 taken in three parts so that r keeps the
// precision of x. The first two parts have 30 significant bits each, so for q below 2^20 their
// products with q are exact.
#pragma once

#include "dsp/lanes.h"

namespace tavren::quarter_turns {

using lanes::Double2;
using lanes::Int2;

struct Reduced {
    // x 2/pi shifted by 1.5 * 2^52: the low bits of its mantissa hold q, so q modulo 4 is there.
    Double2 shifted;
    Double2 r;
};

// The reduction's constants, each a whole register, so that a caller can hand them over from
// memory.
struct alignas(16) Constants {
    Double2 twoOverPi;
    Double2 roundingShift; // 1.5 * 2^52: rounds to an integer
    Double2 halfPi1;       // pi/2 = halfPi1 + halfPi2 + halfPi3
    Double2 halfPi2;
    Double2 halfPi3;
};

inline constexpr Constants kConstants{
    lanes::splat(0.6366197723675814),    lanes::splat(6755399441055744.0),
    lanes::splat(1.570796325802803),     lanes::splat(9.920935791635221e-10),
    lanes::splat(5.170182981794105e-19),
};

inline Reduced reduce(Double2 x, const Constants& c = kConstants) noexcept {
    const Double2 shifted = x * c.twoOverPi + c.roundingShift;
    const Double2 q = shifted - c.roundingShift;
    return {shifted, ((x - q * c.halfPi1) - q * c.halfPi2) - q * c.halfPi3};
}

} // namespace tavren::quarter_turns
