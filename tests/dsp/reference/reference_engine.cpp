/*
 * Renders one stereo buffer through a new tavren::SignalEngine: the sample rate is set first, the
 * values are stored into the engine's parameter array, and renderWithDives then drives the engine
 * across the frames.
 */
#include "reference_engine.h"

#include "dsp/signal_engine.h"
#include "tests/dsp/dive_schedule.h"

#include <memory>

namespace reference_engine {

// Values are copied index by index, so differing counts must stop the build.
static_assert(kParamCount == tavren::kParamCount);

void render(const float (&values)[kParamCount], const float* inL, const float* inR, float* outL,
            float* outR, std::size_t frames, int blockFrames, double sampleRate, double tempoBpm) {
    auto engine = std::make_unique<tavren::SignalEngine>();
    engine->setSampleRate(sampleRate);
    tavren::ParamValues params{};
    for (int i = 0; i < kParamCount; ++i)
        params[static_cast<std::size_t>(i)].store(values[i]);
    engine_schedule::renderWithDives(*engine, params, inL, inR, outL, outR, frames, blockFrames,
                                     tempoBpm);
}

} // namespace reference_engine
