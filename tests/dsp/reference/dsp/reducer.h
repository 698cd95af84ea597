// Sample-rate reducer: a zero-order hold whose hold instants fall between samples (the input is
// interpolated at the exact instant), with a per-channel random jitter of the hold period.
#pragma once

#include "dsp/jitter_noise.h"
#include "dsp/stereo.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavren {

constexpr float kJitterOffBelow = 0.005f;

struct ReducerState {
    std::array<double, 2> srrPhase{};
    Stereo srrHeld{};
    Stereo srrPrevInput{};
};

inline bool reducerActive(float rateHz, float fs) noexcept {
    return rateHz < 0.985f * fs;
}

// jitter is Jitter clamped to [0, 1].
inline Stereo sampleRateReducer(ReducerState& s, JitterNoise& noise, const Stereo& x, float rateHz,
                                float jitter, float fs) noexcept {
    Stereo out;
    if (reducerActive(rateHz, fs)) {
        // Both draws happen every sample, whatever the jitter, so the sequence does not
        // depend on the setting.
        const float r1 = noise.next();
        const float r2 = noise.next();
        const double step = static_cast<double>(rateHz) / static_cast<double>(fs);
        std::array<double, 2> steps{step, step};
        if (jitter > kJitterOffBelow) {
            const double spread = 0.55 * static_cast<double>(jitter);
            steps[0] = step * std::max(1.0 + spread * static_cast<double>(r1), 0.25);
            steps[1] = step * std::max(1.0 + spread * static_cast<double>(r2), 0.25);
        }
        for (std::size_t ch = 0; ch < 2; ++ch) {
            double& phase = s.srrPhase[ch];
            phase += steps[ch];
            if (phase >= 1.0) {
                phase -= std::floor(phase);
                // Where inside this sample period the hold instant fell.
                double w = 1.0 - phase / std::max(steps[ch], 0.000001);
                w = w < 0.0 ? 0.0 : (w > 1.0 ? 1.0 : w);
                s.srrHeld[ch] =
                    s.srrPrevInput[ch] + (x[ch] - s.srrPrevInput[ch]) * static_cast<float>(w);
            }
            out[ch] = s.srrHeld[ch];
        }
    } else {
        s.srrHeld = x;
        out = x;
    }
    s.srrPrevInput = x;
    return out;
}

} // namespace tavren
