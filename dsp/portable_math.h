// The single-precision mathematics functions of the engine and its curves, computed the same
// way on every system. The C libraries of Linux and Windows each bring their own float versions,
// which round the last bit differently; their double versions rounded to float agree, and that
// keeps the Linux and the Windows library producing the same output bits.
#pragma once

#include <cmath>

namespace tavren::math {

inline float exp(float x) noexcept {
    return static_cast<float>(std::exp(static_cast<double>(x)));
}
inline float log(float x) noexcept {
    return static_cast<float>(std::log(static_cast<double>(x)));
}
inline float sin(float x) noexcept {
    return static_cast<float>(std::sin(static_cast<double>(x)));
}
inline float cos(float x) noexcept {
    return static_cast<float>(std::cos(static_cast<double>(x)));
}
inline float tan(float x) noexcept {
    return static_cast<float>(std::tan(static_cast<double>(x)));
}
inline float tanh(float x) noexcept {
    return static_cast<float>(std::tanh(static_cast<double>(x)));
}
inline float pow(float base, float exponent) noexcept {
    return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

} // namespace tavren::math
