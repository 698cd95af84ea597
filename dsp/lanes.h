// The vector types of the engine's four-lane curves and what those curves share: four floats
// widened to two pairs of doubles and narrowed back, constants as whole registers, and those
// constants read from memory. Plain SSE2, the baseline of x86-64.
#pragma once

#include <bit>
#include <cstdint>

#include <emmintrin.h>

namespace tavren {

using Float4 = float __attribute__((vector_size(16)));

namespace lanes {

using Double2 = double __attribute__((vector_size(16)));
using Int2 = std::int64_t __attribute__((vector_size(16)));

constexpr Double2 splat(double c) noexcept {
    return Double2{c, c};
}

// Lanes 0 and 1 of four floats, and lanes 2 and 3, as doubles (exactly).
struct Widened {
    Double2 low;
    Double2 high;
};

inline Widened widen(__m128 v) noexcept {
    return {std::bit_cast<Double2>(_mm_cvtps_pd(v)),
            std::bit_cast<Double2>(_mm_cvtps_pd(_mm_movehl_ps(v, v)))};
}

// Each double rounded once to float, back in the lanes widen took it from.
inline __m128 narrow(Double2 low, Double2 high) noexcept {
    return _mm_movelh_ps(_mm_cvtpd_ps(std::bit_cast<__m128d>(low)),
                         _mm_cvtpd_ps(std::bit_cast<__m128d>(high)));
}

// A curve's constants through a pointer the compiler cannot see into, so that each is an
// operand from memory: seeing the values, GCC rebuilds every one from a scalar at each call,
// two instructions apiece. The arithmetic is the same.
template <class Constants>
inline const Constants& fromMemory(const Constants& constants) noexcept {
    const Constants* c = &constants;
    asm("" : "+r"(c));
    return *c;
}

} // namespace lanes

} // namespace tavren
