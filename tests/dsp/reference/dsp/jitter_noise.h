// The reducer's jitter source: a 32-bit linear congruential generator, uniform in [-1, 1).
// Its state runs on across resets, so a reset never repeats the same jitter pattern.
#pragma once

#include <cstdint>

namespace tavren {

struct JitterNoise {
    std::uint32_t noiseState = 0x9E3779B9u;

    float next() noexcept {
        noiseState = noiseState * 1664525u + 1013904223u;
        return static_cast<float>(noiseState >> 8) * 1.1920928955078125e-7f - 1.0f; // 2^-23
    }
};

} // namespace tavren
