// Remembers the last result of an expensive per-sample curve together with the exact bits of its
// input. Smoothed parameters settle on a fixed value and held samples repeat, so most samples
// find the answer here; a hit returns the very value the curve would compute.
#pragma once

#include <bit>
#include <cstdint>

namespace tavren {

template <class Value, class Bits>
class BitKeyedCurve {
public:
    template <class Curve>
    Value operator()(Value input, Curve curve) noexcept {
        const auto bits = std::bit_cast<Bits>(input);
        if (bits != inputBits_ || !valid_) {
            inputBits_ = bits;
            value_ = curve(input);
            valid_ = true;
        }
        return value_;
    }

private:
    Bits inputBits_ = 0;
    Value value_ = 0;
    bool valid_ = false;
};

using CachedCurve = BitKeyedCurve<float, std::uint32_t>;
// The same for a curve of a double input with a double result.
using CachedCurveDouble = BitKeyedCurve<double, std::uint64_t>;

} // namespace tavren
