/*
 * Supplies the master stage's DC blocker coefficient and linear output gain.
 */
#include "dsp/output_stage.h"

#include "dsp/param_curves.h"

namespace tavren {

OutputConstants outputConstants(float fs) noexcept {
    // First-order form of exp(-w / fs); about 0.99935 at 48 kHz.
    return {1.0f - 31.415926f / fs}; // 2 pi 5 Hz
}

float outputGainTarget(float outputParam) noexcept {
    return std::pow(10.0f, curves::outputDb(outputParam) / 20.0f);
}

} // namespace tavren
