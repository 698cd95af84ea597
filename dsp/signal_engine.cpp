#include "dsp/signal_engine.h"

#include "dsp/denormal_scope.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <utility>

namespace tavren {

namespace {

// Every engine read goes through the store rule, so a value written around it (NaN included)
// can neither poison a smoother nor pick a choice outside its range.
inline float readParam(const ParamValues& params, int id) noexcept {
    return sanitizeParam(loadParam(params, id));
}

// A finite sample far beyond full scale is no audio; limiting it keeps every stage's arithmetic
// inside float range, where an overflow would leave a NaN in some filter state for good.
constexpr float kDryLimit = 1.0e6f; // 120 dB above full scale

inline float drySample(float x) noexcept {
    if (std::fabs(x) <= kDryLimit) return x;
    if (!std::isfinite(x)) return 0.0f; // NaN fails the test above too
    return x < 0.0f ? -kDryLimit : kDryLimit;
}

inline void raisePeak(float& peak, float x) noexcept {
    const float a = std::fabs(x);
    if (a > peak) peak = a;
}

} // namespace

SignalEngine::SignalEngine() : table_(logCoshTable()) {}

void SignalEngine::setSampleRate(double rate) {
    sampleRate =
        (rate >= kLowestSampleRate && rate <= kHighestSampleRate) ? rate : kDefaultSampleRate;
    reset();
}

void SignalEngine::reset() {
    assert(blocksRunning_.load(std::memory_order_relaxed) == 0 &&
           "reset or sample-rate change while a block is being processed");
    subKeep = SubKeepState{};
    preTone = PreToneState{};
    gate = GateState{};
    drive = DriveState{};
    dive.diveShifter.clear();
    octave.reset();
    diveControl = DiveState{};
    antiAlias = AntiAliasState{};
    reducer = ReducerState{};
    filter = FilterState{};
    output = OutputState{};
}

BlockConstants SignalEngine::blockConstants(const ParamValues& params, double tempoBpm,
                                            bool bypass) const noexcept {
    BlockConstants c;
    c.fs = static_cast<float>(sampleRate >= kLowestSampleRate ? sampleRate : kDefaultSampleRate);
    c.tempoBpm = (tempoBpm >= 20.0 && tempoBpm <= 350.0) ? tempoBpm : kDefaultTempoBpm;
    const auto p = [&params](int id) { return readParam(params, id); };
    c.smoothing = smoothingConstants(c.fs);
    c.outputGainTarget = outputGainTarget(p(Output));
    c.bypassTarget = (bypass || p(Bypass) >= 0.5f) ? 0.0f : 1.0f;
    c.gate = gateConstants(p(Gate), c.fs);
    c.preTone = preToneConstants(c.fs);
    c.drive = driveConstants(p(DrvMode), c.fs);
    c.dive = diveConstants({p(DiveSt), p(DiveSpd), p(DiveSyn), p(DiveCrv), p(DiveLnk), p(DiveTrg)},
                           c.fs, c.tempoBpm);
    c.octave = octaveConstants(p(Sub1Oct), p(Sub2Oct), p(OctUp), c.fs);
    c.crushMode = choiceIndex(p(CrsMode), kCrushModeCount);
    c.jitter = p(Jitter);
    c.antiAlias = p(AAlias);
    c.filterMode = choiceIndex(p(FltMode), kFilterModeCount);
    c.subKeep = subKeepConstants(p(SubKeep), c.fs);
    c.output = outputConstants(c.fs);
    return c;
}

void SignalEngine::processBlock(const float* const* inputs, float* const* outputs,
                                std::int32_t frames, const ParamValues& params, double tempoBpm,
                                bool bypass) noexcept {
#ifndef NDEBUG
    const RunningBlock running(blocksRunning_);
#endif
    const DenormalScope flushDenormals;
    if (outputs == nullptr || outputs[0] == nullptr || frames < 1) return;
    float* const out0 = outputs[0];
    float* const out1 = outputs[1] != nullptr ? outputs[1] : out0;
    const float* const in0 = inputs != nullptr ? inputs[0] : nullptr;
    const float* const in1 = (inputs != nullptr && inputs[1] != nullptr) ? inputs[1] : in0;
    if (in0 == nullptr) {
        for (std::int32_t n = 0; n < frames; ++n)
            out0[n] = 0.0f;
        if (out1 != out0)
            for (std::int32_t n = 0; n < frames; ++n)
                out1[n] = 0.0f;
        return;
    }

    const BlockConstants c = blockConstants(params, tempoBpm, bypass);
    // Both exchanges always happen, so neither request can linger into a later block.
    const bool editorRequest = editorDiveRequest.exchange(0, std::memory_order_relaxed) != 0;
    const bool midiRequest = midiDiveRequest.exchange(0, std::memory_order_relaxed) != 0;
    diveBlockStart(diveControl, c.dive, editorRequest, midiRequest);

    BlockPeaks peaks;
    for (std::int32_t first = 0; first < frames; first += kChunkFrames) {
        const std::int32_t count = std::min(kChunkFrames, frames - first);
        processChunk(in0 + first, in1 + first, out0 + first, out1 + first, count, params, c, peaks);
    }

    const std::int32_t lastIndex = (frames - 1) % kChunkFrames;
    const FrameValues& last = chunk_[static_cast<std::size_t>(lastIndex)];
    const FrameCurves& lastCurves = curvesAt(lastIndex);
    analysis.peakInL.store(peaks.inL, std::memory_order_relaxed);
    analysis.peakInR.store(peaks.inR, std::memory_order_relaxed);
    analysis.peakOutL.store(peaks.outL, std::memory_order_relaxed);
    analysis.peakOutR.store(peaks.outR, std::memory_order_relaxed);
    analysis.diveDepthShown.store(last.dive.diveDepth, std::memory_order_relaxed);
    analysis.diveShiftShown.store(last.dive.diveShift, std::memory_order_relaxed);
    analysis.effectiveRateShown.store(lastCurves.rateHz, std::memory_order_relaxed);
    analysis.quantBitsShown.store(lastCurves.grid.bits, std::memory_order_relaxed);
    analysis.gateOpenShown.store(gate.gateOpen ? 1 : 0, std::memory_order_relaxed);
}

// Step 9 over the chunk, the drive character chosen once for it. A function of its own, so that
// the shaper's code is compiled the same whatever the rest of the chunk's loop holds.
[[gnu::noinline]] void SignalEngine::driveChunk(std::int32_t count,
                                                const BlockConstants& c) noexcept {
    if (c.drive.driveMode == DriveFold) {
        foldFrames(
            drive, count,
            [this](std::int32_t i) -> Stereo& { return chunk_[static_cast<std::size_t>(i)].x; },
            [this](std::int32_t i) { return smoothedAt(i).driveSmoothed; }, c.drive.foldCoeff);
        return;
    }
    withDriveMode(c.drive.driveMode, [&](auto mode) {
        for (std::int32_t i = 0; i < count; ++i) {
            FrameValues& f = chunk_[static_cast<std::size_t>(i)];
            f.x = driveAs<decltype(mode)::value>(drive, curves_.drive, table_, f.x,
                                                 smoothedAt(i).driveSmoothed, c.drive);
        }
    });
}

// The anti-alias and filter coefficients of a chunk whose curves move from frame to frame: every
// frame's warp inputs first, then their tangents two at a time (two frames, or FORMANT's two
// bands of one frame), then the coefficients. The warp of a lane does not depend on its
// neighbour, so each frame gets the values the cached scalar warps would give it.
[[gnu::noinline]] void SignalEngine::sectionCurvesPerFrame(std::int32_t count,
                                                           const BlockConstants& c) noexcept {
    const float fs = c.fs;
    FrameCurves* const frameCurves = curvesChunk_.data();
    const bool secondWarp = filterWarpsSectionB(c.filterMode);
    // At most three warps a frame, and a copy of the last to pair an odd one with.
    std::array<float, 3 * kChunkFrames + 1> w;
    std::array<float, 3 * kChunkFrames + 1> g;
    std::array<FilterWarpInputs, kChunkFrames> inputs;
    std::array<bool, kChunkFrames> antiAliasOn;
    std::size_t n = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        antiAliasOn[at] = antiAliasActive(c.antiAlias, frameCurves[i].rateHz, fs);
        if (antiAliasOn[at]) w[n++] = antiAliasWarpInput(frameCurves[i].rateHz, fs);
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const SmoothedParams& sm = smoothedAt(i);
        inputs[at] = filterWarpInputs(curves_.filter, c.filterMode, sm.cutoffSmoothed,
                                      sm.resoSmoothed, chunk_[at].dive.diveLink, fs);
        w[n++] = inputs[at].wA;
        if (secondWarp) w[n++] = inputs[at].wB;
    }
    w[n] = w[n - 1];
    for (std::size_t k = 0; k < n; k += 2) {
        const WarpPair t = warpTan2(w[k], w[k + 1]);
        g[k] = t.first;
        g[k + 1] = t.second;
    }
    n = 0;
    for (std::int32_t i = 0; i < count; ++i)
        frameCurves[i].antiAlias = antiAliasOn[static_cast<std::size_t>(i)]
                                       ? antiAliasCoefficientsFromWarp(curves_.antiAlias, g[n++])
                                       : AntiAliasCoefficients{};
    for (std::int32_t i = 0; i < count; ++i) {
        const float gA = g[n++];
        const float gB = secondWarp ? g[n++] : gA;
        frameCurves[i].filter = filterCoefficientsFromWarps(
            curves_.filter, c.filterMode, inputs[static_cast<std::size_t>(i)], gA, gB);
    }
}

// Every frame goes through the 16 steps in their order. A step reads only its own state and
// what the earlier steps made of the same frame, so running one step (or a few) over all frames
// of the chunk before the next changes no value. It does let the processor overlap the
// neighbouring frames' evaluations of the same curve, which the per-frame order chains one
// behind the other.
void SignalEngine::processChunk(const float* in0, const float* in1, float* out0, float* out1,
                                std::int32_t count, const ParamValues& params,
                                const BlockConstants& c, BlockPeaks& peaks) noexcept {
    const float fs = c.fs;
    FrameValues* const frame = chunk_.data();

    // 1. Input: the dry pair, read whole before anything is written (in-place buffers).
    for (std::int32_t i = 0; i < count; ++i) {
        const Stereo dry{drySample(in0[i]), drySample(in1[i])};
        frame[i].dry = dry;
        raisePeak(peaks.inL, dry[0]);
        raisePeak(peaks.inR, dry[1]);
    }

    // 2. Smoothing. The targets are read once per chunk. While every smoother has settled, the
    // smoothed values are the chunk's constants and the per-sample glide is skipped: it would
    // leave every bit as it is.
    const SmoothingTargets targets{readParam(params, Drive),   readParam(params, PreTone),
                                   readParam(params, Bits),    readParam(params, Rate),
                                   readParam(params, DiveAmt), readParam(params, CutHz),
                                   readParam(params, Reso),    readParam(params, Mix),
                                   c.outputGainTarget,         c.bypassTarget};
    const bool settled = smoothingSettled(smoothed, targets, c.smoothing);
    smoothedStride_ = settled ? 0 : 1;
    if (settled) {
        smoothedChunk_[0] = smoothed;
    } else {
        for (std::int32_t i = 0; i < count; ++i) {
            smoothParams(smoothed, targets, c.smoothing);
            smoothedChunk_[static_cast<std::size_t>(i)] = smoothed;
        }
    }
    for (std::int32_t i = 0; i < count; ++i) {
        FrameValues& f = frame[i];
        // 5. Automatic dive trigger.
        diveAutoTrigger(diveControl, f.dry, c.dive);
        // 6. Dive envelope, depth and shift.
        f.dive = diveEnvelopeTick(diveControl, c.dive, smoothedAt(i).diveAmountSmoothed);
    }

    // The curves of steps 11 to 13. With the smoothers settled and the dive link the same to the
    // bit over the chunk (no dive, or a held one), every frame would get the same values, so
    // they are computed once.
    for (std::int32_t i = 0; i < count; ++i)
        frame[i].diveRatio = diveRatio(dive, frame[i].dive.diveShift);
    bool curvesConstant = settled;
    for (std::int32_t i = 1; i < count && curvesConstant; ++i)
        curvesConstant = std::bit_cast<std::uint32_t>(frame[i].dive.diveLink) ==
                         std::bit_cast<std::uint32_t>(frame[0].dive.diveLink);
    curvesStride_ = curvesConstant ? 0 : 1;
    const std::int32_t curveFrames = curvesConstant ? 1 : count;
    FrameCurves* const frameCurves = curvesChunk_.data();
    for (std::int32_t i = 0; i < curveFrames; ++i)
        frameCurves[i].rateHz =
            crushRateHz(curves_.crushRate, smoothedAt(i).rateSmoothed, frame[i].dive.diveLink, fs);
    for (std::int32_t i = 0; i < curveFrames; ++i)
        frameCurves[i].grid = quantiserGrid(curves_.quantiser, smoothedAt(i).bitsSmoothed);
    if (curvesConstant) {
        FrameCurves& fc = frameCurves[0];
        const SmoothedParams& sm = smoothedAt(0);
        fc.antiAlias = antiAliasCoefficients(curves_.antiAlias, c.antiAlias, fc.rateHz, fs);
        fc.filter = filterCoefficients(curves_.filter, c.filterMode, sm.cutoffSmoothed,
                                       sm.resoSmoothed, frame[0].dive.diveLink, fs);
    } else {
        sectionCurvesPerFrame(count, c);
    }

    const auto inputSteps = [&](auto tiltAt) {
        for (std::int32_t i = 0; i < count; ++i) {
            FrameValues& f = frame[i];
            // 3. Sub keep low band of the dry input.
            f.lowBand = subKeepLowBand(subKeep, f.dry, c.subKeep);
            // 4. Gate detector.
            gateDetect(gate, f.dry, c.gate);
            f.gateEnvelope = gate.gateEnvelope;
            // 7. Gate gain.
            const Stereo x = gateApply(gate, f.dry);
            // 8. Pre-tone.
            f.x = tavren::preTone(preTone, x, tiltAt(i), c.preTone);
        }
    };
    if (settled) {
        const PreToneTilt tilt = preToneTilt(smoothedChunk_[0].preToneSmoothed);
        inputSteps([&tilt](std::int32_t) -> const PreToneTilt& { return tilt; });
    } else {
        inputSteps([this](std::int32_t i) { return preToneTilt(smoothedAt(i).preToneSmoothed); });
    }
    // 9. Drive.
    driveChunk(count, c);
    // 10. Octave voices: the chunk into their ring first (a tap reads at least 16 samples back,
    // so no frame reads a slot written after its own), then the voices frame by frame.
    const std::int32_t firstSlot = octaveWrite(
        octave, count, [frame](std::int32_t i) { return frame[i].x; }, c.octave);
    for (std::int32_t i = 0; i < count; ++i) {
        FrameValues& f = frame[i];
        const Stereo x =
            octaveVoices(octave, f.x, (firstSlot + i) & TapRing::kMask, f.gateEnvelope, c.octave);
        // 11. Dive pitch shifter.
        f.x = diveShift(dive, x, f.dive.diveShift, f.diveRatio, c.octave.window);
    }
    // 12. Anti-alias pre-filter, sample-rate reducer, quantiser.
    for (std::int32_t i = 0; i < count; ++i) {
        FrameValues& f = frame[i];
        const FrameCurves& fc = curvesAt(i);
        Stereo x = antiAliasApply(antiAlias, f.x, fc.antiAlias, c.antiAlias);
        x = sampleRateReducer(reducer, noise, x, fc.rateHz, c.jitter, fs);
        f.x = crushQuantiser(c.crushMode, x, fc.grid, curves_.quantiser);
    }
    // 13. Filter. LP24's tanh between its sections takes two frames, both channels of each, in
    // one four-lane call: section A over the chunk, the tangents, then section B.
    if (c.filterMode == FilterLp24) {
        for (std::int32_t i = 0; i < count; ++i)
            frame[i].x = filterLp24SectionA(filter, frame[i].x, curvesAt(i).filter);
        for (std::int32_t i = 0; i < count; i += 2) {
            Stereo& first = frame[i].x;
            Stereo& second = frame[i + 1 < count ? i + 1 : i].x;
            const Float4 t = tanh4(Float4{first[0], first[1], second[0], second[1]});
            second = {t[2], t[3]};
            first = {t[0], t[1]};
        }
        for (std::int32_t i = 0; i < count; ++i)
            frame[i].x = filterLp24SectionB(filter, frame[i].x, curvesAt(i).filter);
    } else {
        for (std::int32_t i = 0; i < count; ++i)
            frame[i].x = filterApply(filter, c.filterMode, frame[i].x, curvesAt(i).filter);
    }
    for (std::int32_t i = 0; i < count; ++i) {
        FrameValues& f = frame[i];
        const SmoothedParams& sm = smoothedAt(i);
        // 14. Sub keep applied.
        Stereo x = subKeepApply(f.x, f.lowBand, c.subKeep);
        // 15. Output stage.
        const Stereo out =
            outputStage(output, table_, x, f.dry,
                        {sm.mixSmoothed, sm.outputGainSmoothed, sm.activeSmoothed}, c.output);
        // 16. Output, peaks; the scope below.
        out0[i] = out[0];
        out1[i] = out[1];
        f.x = out;
        raisePeak(peaks.outL, out[0]);
        raisePeak(peaks.outR, out[1]);
    }
    // The scope takes every fourth frame; the frames in between need no bookkeeping at all.
    pushScopeFrames(analysis, count, [frame](std::int32_t i) {
        const FrameValues& f = frame[i];
        return std::pair{(f.dry[0] + f.dry[1]) * 0.5f, (f.x[0] + f.x[1]) * 0.5f};
    });
}

} // namespace tavren
