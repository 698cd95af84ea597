// Remembers the last result of an expensive per-sample curve together with the exact bits of its
// input. Smoothed parameters settle on a fixed value and held samples repeat, so most samples
// find the answer here; a hit returns the very value the curve would compute.
#pragma once

#include <bit>
#include <cstdint>

namespace tavren {

// Empty is a signalling NaN pattern: arithmetic never yields one (a NaN result is always a quiet
// NaN), and every curve input is computed, so the first lookup always misses.
template <class Value, class Bits, Bits kEmpty>
class BitKeyedCurve {
public:
    template <class Curve>
    Value operator()(Value input, Curve curve) noexcept {
        const auto bits = std::bit_cast<Bits>(input);
        if (bits != inputBits_) {
            inputBits_ = bits;
            value_ = curve(input);
        }
        return value_;
    }

private:
    Bits inputBits_ = kEmpty;
    Value value_ = 0;
};

using CachedCurve = BitKeyedCurve<float, std::uint32_t, 0x7f800001u>;
// The same for a curve of a double input with a double result.
using CachedCurveDouble = BitKeyedCurve<double, std::uint64_t, 0x7ff0000000000001ull>;

} // namespace tavren
