// The signal engine as it stood before its per-sample curves were vectorised, kept as the
// measure of how far the sound of today's engine may drift: within what no one can hear.
// tests/dsp/reference/dsp holds that engine's sources unchanged; they are compiled into their
// own namespace, so both engines live in one test program.
#pragma once

#include <cstddef>

namespace reference_engine {

constexpr int kParamCount = 26;

// Renders the input in blocks of blockFrames under the dive schedule of tests/dsp/dive_schedule.h.
void render(const float (&values)[kParamCount], const float* inL, const float* inR, float* outL,
            float* outR, std::size_t frames, int blockFrames, double sampleRate, double tempoBpm);

} // namespace reference_engine
