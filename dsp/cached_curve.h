// Remembers the last result of an expensive per-sample curve together with the exact bits of its
// input. Smoothed parameters settle on a fixed value and held samples repeat, so most samples
// find the answer here; a hit returns the very value the curve would compute.
#pragma once

#include <bit>
#include <cstdint>

namespace tavren {

class CachedCurve {
public:
    template <class Curve>
    float operator()(float input, Curve curve) noexcept {
        const auto bits = std::bit_cast<std::uint32_t>(input);
        if (bits != inputBits_ || !valid_) {
            inputBits_ = bits;
            value_ = curve(input);
            valid_ = true;
        }
        return value_;
    }

private:
    std::uint32_t inputBits_ = 0;
    float value_ = 0.0f;
    bool valid_ = false;
};

// The same for a curve of a double input with a double result.
class CachedCurveDouble {
public:
    template <class Curve>
    double operator()(double input, Curve curve) noexcept {
        const auto bits = std::bit_cast<std::uint64_t>(input);
        if (bits != inputBits_ || !valid_) {
            inputBits_ = bits;
            value_ = curve(input);
            valid_ = true;
        }
        return value_;
    }

private:
    std::uint64_t inputBits_ = 0;
    double value_ = 0.0;
    bool valid_ = false;
};

} // namespace tavren
