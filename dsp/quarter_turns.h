// Two double lanes reduced by quarter turns, as the engine's sines and tangents start: x is
// q pi/2 + r with r within pi/4 of zero, pi/2 taken in three parts so that r keeps the
// precision of x. The first two parts have 30 significant bits each, so for q below 2^20 their
// products with q are exact.
#pragma once

#include <cstdint>

namespace tavren::quarter_turns {

using Double2 = double __attribute__((vector_size(16)));
using Int2 = std::int64_t __attribute__((vector_size(16)));

struct Reduced {
    // x 2/pi shifted by 1.5 * 2^52: the low bits of its mantissa hold q, so q modulo 4 is there.
    Double2 shifted;
    Double2 r;
};

inline Reduced reduce(Double2 x) noexcept {
    constexpr double kTwoOverPi = 0.6366197723675814;
    constexpr double kRoundingShift = 6755399441055744.0; // 1.5 * 2^52: rounds to an integer
    constexpr double kHalfPi1 = 1.570796325802803;        // pi/2 = kHalfPi1 + kHalfPi2 + kHalfPi3
    constexpr double kHalfPi2 = 9.920935791635221e-10;
    constexpr double kHalfPi3 = 5.170182981794105e-19;
    const Double2 shifted = x * kTwoOverPi + kRoundingShift;
    const Double2 q = shifted - kRoundingShift;
    return {shifted, ((x - q * kHalfPi1) - q * kHalfPi2) - q * kHalfPi3};
}

} // namespace tavren::quarter_turns
