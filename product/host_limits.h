// What the plug-in accepts from a host, and what it assumes when a host says nothing usable. The
// renderer checks its options against the same figures, so a file it accepts plays as in a host.
#pragma once

namespace tavren::product {

inline constexpr double kMinSampleRateHz = 8000.0;
inline constexpr double kMaxSampleRateHz = 384000.0;
inline constexpr double kDefaultSampleRateHz = 44100.0;

inline constexpr double kMinTempoBpm = 20.0;
inline constexpr double kMaxTempoBpm = 350.0;
inline constexpr double kDefaultTempoBpm = 120.0;

constexpr bool sampleRateAccepted(double rateHz) {
    return rateHz >= kMinSampleRateHz && rateHz <= kMaxSampleRateHz;
}

constexpr bool tempoAccepted(double bpm) {
    return bpm >= kMinTempoBpm && bpm <= kMaxTempoBpm;
}

} // namespace tavren::product
