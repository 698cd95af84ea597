#include "dsp/signal_engine.h"

#include "dsp/denormal_scope.h"

#include <cmath>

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
    if (!std::isfinite(x)) return 0.0f;
    return x < -kDryLimit ? -kDryLimit : (x > kDryLimit ? kDryLimit : x);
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
    const float fs = c.fs;
    // Both exchanges always happen, so neither request can linger into a later block.
    const bool editorRequest = editorDiveRequest.exchange(0, std::memory_order_relaxed) != 0;
    const bool midiRequest = midiDiveRequest.exchange(0, std::memory_order_relaxed) != 0;
    diveBlockStart(diveControl, c.dive, editorRequest, midiRequest);

    float peakInL = 0.0f, peakInR = 0.0f, peakOutL = 0.0f, peakOutR = 0.0f;
    DiveFrame diveFrame;
    float rateHz = 0.0f;
    QuantiserGrid grid;

    for (std::int32_t n = 0; n < frames; ++n) {
        // 1. Input: the dry pair, read whole before anything is written (in-place buffers).
        const Stereo dry{drySample(in0[n]), drySample(in1[n])};
        raisePeak(peakInL, dry[0]);
        raisePeak(peakInR, dry[1]);

        // 2. Smoothing, targets read at every sample.
        smoothParams(smoothed,
                     {readParam(params, Drive), readParam(params, PreTone), readParam(params, Bits),
                      readParam(params, Rate), readParam(params, DiveAmt), readParam(params, CutHz),
                      readParam(params, Reso), readParam(params, Mix), c.outputGainTarget,
                      c.bypassTarget},
                     c.smoothing);

        // 3. Sub keep low band of the dry input.
        const SubKeepLow lowBand = subKeepLowBand(subKeep, dry, c.subKeep);
        // 4. Gate detector.
        gateDetect(gate, dry, c.gate);
        // 5. Automatic dive trigger.
        diveAutoTrigger(diveControl, dry, c.dive);
        // 6. Dive envelope, depth and shift.
        diveFrame = diveEnvelopeTick(diveControl, c.dive, smoothed.diveAmountSmoothed);
        // 7. Gate gain.
        Stereo x = gateApply(gate, dry);
        // 8. Pre-tone.
        x = tavren::preTone(preTone, x, smoothed.preToneSmoothed, c.preTone);
        // 9. Drive.
        x = tavren::drive(drive, curves_.drive, table_, x, smoothed.driveSmoothed, c.drive);
        // 10. Octave voices.
        x = octaveVoices(octave, x, gate.gateEnvelope, c.octave);
        // 11. Dive pitch shifter.
        x = diveShift(dive, x, diveFrame.diveShift, c.octave.window);
        // 12. Crush rate, anti-alias pre-filter, sample-rate reducer, quantiser.
        rateHz = crushRateHz(curves_.crushRate, smoothed.rateSmoothed, diveFrame.diveLink, fs);
        x = antiAliasFilter(antiAlias, curves_.antiAlias, x, c.antiAlias, rateHz, fs);
        x = sampleRateReducer(reducer, noise, x, rateHz, c.jitter, fs);
        grid = quantiserGrid(curves_.quantiser, smoothed.bitsSmoothed);
        x = crushQuantiser(c.crushMode, x, grid, curves_.quantiser);
        // 13. Filter.
        x = filterTick(filter, curves_.filter, c.filterMode, x, smoothed.cutoffSmoothed,
                       smoothed.resoSmoothed, diveFrame.diveLink, fs);
        // 14. Sub keep applied.
        x = subKeepApply(x, lowBand, c.subKeep);
        // 15. Output stage.
        const Stereo out = outputStage(
            output, table_, x, dry,
            {smoothed.mixSmoothed, smoothed.outputGainSmoothed, smoothed.activeSmoothed}, c.output);
        // 16. Output, peaks, scope.
        out0[n] = out[0];
        out1[n] = out[1];
        raisePeak(peakOutL, out[0]);
        raisePeak(peakOutR, out[1]);
        pushScope(analysis, (dry[0] + dry[1]) * 0.5f, (out[0] + out[1]) * 0.5f);
    }

    analysis.peakInL.store(peakInL, std::memory_order_relaxed);
    analysis.peakInR.store(peakInR, std::memory_order_relaxed);
    analysis.peakOutL.store(peakOutL, std::memory_order_relaxed);
    analysis.peakOutR.store(peakOutR, std::memory_order_relaxed);
    analysis.diveDepthShown.store(diveFrame.diveDepth, std::memory_order_relaxed);
    analysis.diveShiftShown.store(diveFrame.diveShift, std::memory_order_relaxed);
    analysis.effectiveRateShown.store(rateHz, std::memory_order_relaxed);
    analysis.quantBitsShown.store(grid.bits, std::memory_order_relaxed);
    analysis.gateOpenShown.store(gate.gateOpen ? 1 : 0, std::memory_order_relaxed);
}

} // namespace tavren
