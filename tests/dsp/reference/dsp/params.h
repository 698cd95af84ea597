// The 26 automatable parameters as the host sees them, and the mappings from a normalised value
// to a choice that the display and the engine share.
#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tavren {

enum ParamId : int {
    Drive,
    DrvMode,
    Gate,
    PreTone,
    Bits,
    Rate,
    Jitter,
    AAlias,
    CrsMode,
    DiveAmt,
    DiveTrg,
    DiveSt,
    DiveSpd,
    DiveSyn,
    DiveCrv,
    DiveLnk,
    Sub1Oct,
    Sub2Oct,
    OctUp,
    CutHz,
    Reso,
    FltMode,
    SubKeep,
    Mix,
    Output,
    Bypass,
};

constexpr int kParamCount = 26;

// Written by the host and the editor, read by the audio thread: each value is one whole 32-bit
// store, so relaxed atomics are all the ordering needed.
using ParamValues = std::array<std::atomic<float>, kParamCount>;

inline float loadParam(const ParamValues& params, int index) {
    return params[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
}

inline float clampUnit(float x) {
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

// What every parameter store does: NaN and infinities become 0, the rest is clamped to 0..1.
// A computed -0 (a typed Rate of 44100 Hz, say) is stored as +0, so that every value prints as
// the same nine characters in the state chunk.
inline float sanitizeParam(float x) {
    if (!(x > 0.0f)) return 0.0f; // NaN, either zero, negatives
    if (x < 1.0f) return x;
    return x == std::numeric_limits<float>::infinity() ? 0.0f : 1.0f;
}

inline int choiceIndex(float x, int n) {
    const float c = clampUnit(x);
    int i = static_cast<int>(static_cast<float>(n - 1) * c + 0.5f);
    return i < 0 ? 0 : (i > n - 1 ? n - 1 : i);
}

// One of the five tempo-synchronised dive lengths: 1/8, 1/4, 1/2, 1 BAR, 2 BAR.
inline int syncIndex(float x) {
    if (x > 1.0f) return 4;
    if (x < 0.0f) return 0;
    int i = static_cast<int>(x * 4.999f);
    return i < 0 ? 0 : (i > 4 ? 4 : i);
}

// Choice counts of the four mode parameters.
constexpr int kDriveModeCount = 4;
constexpr int kCrushModeCount = 3;
constexpr int kDiveSyncCount = 3;
constexpr int kFilterModeCount = 4;

enum DiveSyncMode : int { DiveSyncMs = 0, DiveSyncTempo = 1, DiveSyncAuto = 2 };

} // namespace tavren
