// The block loop of the engine output tables: a MIDI dive at the start and another a quarter of
// the way in, and an editor dive half way, so dives start both from rest and while one runs.
// A template over the engine type, so the engine of today and the reference engine kept in
// tests/dsp/reference run the very same schedule.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace engine_schedule {

template <class Engine, class Params>
void renderWithDives(Engine& engine, const Params& params, const float* inL, const float* inR,
                     float* outL, float* outR, std::size_t frames, int blockFrames,
                     double tempoBpm) {
    engine.requestMidiDive();
    bool second = false, third = false;
    std::size_t done = 0;
    while (done < frames) {
        if (!second && done >= frames / 4) {
            engine.requestMidiDive();
            second = true;
        }
        if (!third && done >= frames / 2) {
            engine.requestEditorDive();
            third = true;
        }
        const auto n = std::min<std::size_t>(static_cast<std::size_t>(blockFrames), frames - done);
        const float* in[2] = {inL + done, inR + done};
        float* out[2] = {outL + done, outR + done};
        engine.processBlock(in, out, static_cast<std::int32_t>(n), params, tempoBpm, false);
        done += n;
    }
}

} // namespace engine_schedule
