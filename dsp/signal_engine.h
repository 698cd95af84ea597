// The whole stereo audio path: one fixed-size object embedded in the plug-in instance.
#pragma once

#include "dsp/analysis_feed.h"
#include "dsp/params.h"

#include <atomic>
#include <cstdint>

namespace tavren {

class SignalEngine {
public:
    SignalEngine();
    SignalEngine(const SignalEngine&) = delete;
    SignalEngine& operator=(const SignalEngine&) = delete;

    // [ui-thread] The host sends these while processing is suspended.
    void setSampleRate(double rate);
    void reset();

    // [any thread] One-byte requests that the audio thread consumes at its next block.
    void requestEditorDive() { editorDiveRequest.store(1, std::memory_order_relaxed); }
    void requestMidiDive() { midiDiveRequest.store(1, std::memory_order_relaxed); }

    // [audio-thread] inputs and outputs are arrays of two channel pointers; either may be null.
    void processBlock(const float* const* inputs, float* const* outputs, std::int32_t frames,
                      const ParamValues& params, double tempoBpm, bool bypass) noexcept;

    double sampleRate = 44100.0;
    std::atomic<std::uint8_t> editorDiveRequest{0};
    std::atomic<std::uint8_t> midiDiveRequest{0};
    AnalysisFeed analysis;
};

} // namespace tavren
