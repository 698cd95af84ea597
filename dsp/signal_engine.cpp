#include "dsp/signal_engine.h"

#include <cmath>
#include <cstring>

namespace tavren {

SignalEngine::SignalEngine() = default;

void SignalEngine::setSampleRate(double rate) {
    sampleRate = (rate >= 8000.0 && rate <= 384000.0) ? rate : 44100.0;
    reset();
}

void SignalEngine::reset() {}

void SignalEngine::processBlock(const float* const* inputs, float* const* outputs,
                                std::int32_t frames, const ParamValues&, double, bool) noexcept {
    if (outputs == nullptr || outputs[0] == nullptr || frames < 1) return;
    float* out0 = outputs[0];
    float* out1 = outputs[1] != nullptr ? outputs[1] : out0;
    const float* in0 = inputs != nullptr ? inputs[0] : nullptr;
    const float* in1 = (inputs != nullptr && inputs[1] != nullptr) ? inputs[1] : in0;
    for (std::int32_t n = 0; n < frames; ++n) {
        const float l = in0 != nullptr && std::isfinite(in0[n]) ? in0[n] : 0.0f;
        const float r = in1 != nullptr && std::isfinite(in1[n]) ? in1[n] : 0.0f;
        out0[n] = l;
        out1[n] = r;
    }
}

} // namespace tavren
