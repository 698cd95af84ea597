// The whole stereo audio path: one fixed-size object embedded in the plug-in instance.
#pragma once

#include "dsp/analysis_feed.h"
#include "dsp/anti_alias.h"
#include "dsp/crush_rate.h"
#include "dsp/dive.h"
#include "dsp/drive.h"
#include "dsp/filter.h"
#include "dsp/gate.h"
#include "dsp/jitter_noise.h"
#include "dsp/log_cosh_table.h"
#include "dsp/octave_voices.h"
#include "dsp/output_stage.h"
#include "dsp/params.h"
#include "dsp/pre_tone.h"
#include "dsp/quantiser.h"
#include "dsp/reducer.h"
#include "dsp/smoothers.h"
#include "dsp/sub_keep.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace tavren {

// Everything a block computes once from the parameters, the sample rate and the tempo.
struct BlockConstants {
    float fs = 44100.0f;
    double tempoBpm = 120.0;
    SmoothingConstants smoothing;
    float outputGainTarget = 1.0f;
    float bypassTarget = 1.0f;
    GateConstants gate;
    PreToneConstants preTone;
    DriveConstants drive;
    DiveConstants dive;
    OctaveConstants octave;
    int crushMode = CrushLinear;
    float jitter = 0.0f;
    float antiAlias = 0.0f;
    int filterMode = FilterLp24;
    SubKeepConstants subKeep;
    OutputConstants output;
};

class SignalEngine {
public:
    static constexpr double kLowestSampleRate = 8000.0;
    static constexpr double kHighestSampleRate = 384000.0;
    static constexpr double kDefaultSampleRate = 44100.0;
    static constexpr double kDefaultTempoBpm = 120.0;

    SignalEngine();
    SignalEngine(const SignalEngine&) = delete;
    SignalEngine& operator=(const SignalEngine&) = delete;

    // Never while processBlock runs: the plug-in hands both to the audio thread, which calls
    // them between blocks (debug and sanitizer builds stop at once when that rule is broken).
    void setSampleRate(double rate);
    void reset();

    // [any thread] One-byte requests that the audio thread consumes at its next block.
    void requestEditorDive() { editorDiveRequest.store(1, std::memory_order_relaxed); }
    void requestMidiDive() { midiDiveRequest.store(1, std::memory_order_relaxed); }

    // [audio-thread] inputs and outputs are arrays of two channel pointers; either may be null.
    void processBlock(const float* const* inputs, float* const* outputs, std::int32_t frames,
                      const ParamValues& params, double tempoBpm, bool bypass) noexcept;

    // The block constants processBlock would use now; also what the tests inspect.
    BlockConstants blockConstants(const ParamValues& params, double tempoBpm,
                                  bool bypass) const noexcept;

    double sampleRate = kDefaultSampleRate;
    SmoothedParams smoothed;
    SubKeepState subKeep;
    PreToneState preTone;
    GateState gate;
    DriveState drive;
    DiveShifterState dive; // diveShifter
    OctaveState octave;    // sub1Shifter, sub2Shifter, octUpShifter and the flip-flop
    DiveState diveControl;
    std::atomic<std::uint8_t> editorDiveRequest{0}; // [editor sets, audio thread consumes]
    std::atomic<std::uint8_t> midiDiveRequest{0};   // [dispatcher sets, audio thread consumes]
    AntiAliasState antiAlias;
    ReducerState reducer;
    JitterNoise noise;
    FilterState filter;
    OutputState output;
    AnalysisFeed analysis;

private:
    // Per-sample curve results kept with their inputs; pure caches, so reset leaves them.
    struct Curves {
        DriveCurves drive;
        CrushRateCurves crushRate;
        AntiAliasCurves antiAlias;
        QuantiserCurves quantiser;
        FilterCurves filter;
    };

    // What the steps of one frame hand to the later steps of the same frame.
    struct FrameValues {
        Stereo dry;
        DiveFrame dive;
        double diveRatio;
        SubKeepLow lowBand;
        float gateEnvelope;
        Stereo x; // the audio as the last step left it
    };
    // The curves of steps 11 to 13, which follow the smoothed parameters and the dive link.
    struct FrameCurves {
        float rateHz;
        AntiAliasCoefficients antiAlias;
        QuantiserGrid grid;
        FilterCoefficients filter;
    };
    static constexpr std::int32_t kChunkFrames = 32;
    static_assert(kChunkFrames <= TapRing::kMostPerWrite,
                  "a chunk goes into the voices' ring whole");

    struct BlockPeaks {
        float inL = 0.0f, inR = 0.0f, outL = 0.0f, outR = 0.0f;
    };

    void processChunk(const float* in0, const float* in1, float* out0, float* out1,
                      std::int32_t count, const ParamValues& params, const BlockConstants& c,
                      BlockPeaks& peaks) noexcept;

    void driveChunk(std::int32_t count, const BlockConstants& c) noexcept;
    void sectionCurvesPerFrame(std::int32_t count, const BlockConstants& c) noexcept;

#ifndef NDEBUG
    // Counts the blocks inside processBlock, for the check in reset.
    struct RunningBlock {
        explicit RunningBlock(std::atomic<int>& count) noexcept : count_(count) {
            count_.fetch_add(1, std::memory_order_relaxed);
        }
        ~RunningBlock() { count_.fetch_sub(1, std::memory_order_relaxed); }
        RunningBlock(const RunningBlock&) = delete;
        RunningBlock& operator=(const RunningBlock&) = delete;
        std::atomic<int>& count_;
    };
    std::atomic<int> blocksRunning_{0};
#endif
    // Frame i's smoothed values and curves; while they are the same for the whole chunk, they are
    // held once, at index 0, and the stride is 0.
    const SmoothedParams& smoothedAt(std::int32_t i) const noexcept {
        return smoothedChunk_[static_cast<std::size_t>(i) * smoothedStride_];
    }
    const FrameCurves& curvesAt(std::int32_t i) const noexcept {
        return curvesChunk_[static_cast<std::size_t>(i) * curvesStride_];
    }

    const LogCoshTable& table_;
    Curves curves_;
    std::array<FrameValues, kChunkFrames> chunk_{};
    std::array<SmoothedParams, kChunkFrames> smoothedChunk_{};
    std::array<FrameCurves, kChunkFrames> curvesChunk_{};
    std::size_t smoothedStride_ = 1;
    std::size_t curvesStride_ = 1;
};

} // namespace tavren
