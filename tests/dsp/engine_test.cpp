// The engine as a whole: construction and reset, the block loop's buffer handling, the master
// section and what it leaves for the editor.
#include "tests/dsp/dsp_test_support.h"

#include "dsp/param_curves.h"
#include "dsp/signal_engine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace tavren {
namespace {

using test::EngineRig;
using test::StereoBuffer;

// Compares bit patterns, which is stricter than == for zeros, as +0 and -0 differ, and looser for
// NaNs, as two with the same bits count as equal.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i])) return false;
    return true;
}

// The first half pins the values a new engine holds before any block. The second shows that
// loading a program does not jump to its values but starts a glide from those.
TEST(EngineConstruction, SmoothersStartAtTheirOwnValuesAndGlideToTheProgram) {
    auto engine = std::make_unique<SignalEngine>();
    const SmoothedParams& s = engine->smoothed;
    EXPECT_EQ(s.driveSmoothed, 0.0f);
    EXPECT_EQ(s.preToneSmoothed, 0.5f);
    EXPECT_EQ(s.bitsSmoothed, 0.0f);
    EXPECT_EQ(s.rateSmoothed, 0.0f);
    EXPECT_EQ(s.diveAmountSmoothed, 0.0f);
    EXPECT_EQ(s.cutoffSmoothed, 0.9f);
    EXPECT_EQ(s.resoSmoothed, 0.15f);
    EXPECT_EQ(s.mixSmoothed, 1.0f);
    EXPECT_EQ(s.outputGainSmoothed, 1.0f);
    EXPECT_EQ(s.activeSmoothed, 1.0f);
    EXPECT_EQ(engine->sampleRate, 44100.0);
    EXPECT_EQ(engine->noise.noiseState, 0x9E3779B9u);
    EXPECT_EQ(engine->analysis.effectiveRateShown.load(), 44100.0f);
    EXPECT_EQ(engine->analysis.quantBitsShown.load(), 16.0f);
    EXPECT_EQ(engine->analysis.gateOpenShown.load(), 1);

    // 8 ms after the first block starts the drive is 1 - 1/e of the way to program 0's 0.68.
    EngineRig rig(48000.0);
    rig.loadProgram(0);
    // 384 frames at 48 kHz are 8 ms, one time constant, run as a single block. The drive should
    // then be near 0.68 * 0.632 = 0.43.
    rig.runSilence(384, 384);
    EXPECT_NEAR(rig.engine->smoothed.driveSmoothed, 0.68f * (1.0f - std::exp(-1.0f)), 0.003f);
    // The cutoff starts at 0.9 and not at 0, so the same share applies to the distance from 0.9 to
    // the target.
    EXPECT_NEAR(rig.engine->smoothed.cutoffSmoothed,
                0.9f + (rig.get(CutHz) - 0.9f) * (1.0f - std::exp(-1.0f)), 0.003f);
}

// Settled smoothers are held as constants, the glide skipped. A target that moves afterwards
// must glide from exactly where the value stopped, step for step as the one-pole defines it, and
// the held values must be the ones the output stage and the analysis see.
TEST(EngineSmoothing, AMoveAfterSettlingGlidesFromWhereTheValueStopped) {
    EngineRig rig(48000.0);
    rig.settleOn(0);
    // A copy, because the engine's own values move on in the blocks below.
    const SmoothedParams before = rig.engine->smoothed;
    rig.runSilence(512, 64); // settled: every bit stays
    EXPECT_EQ(std::memcmp(&before, &rig.engine->smoothed, sizeof before), 0);

    rig.set(Drive, 0.2f);
    rig.set(Bits, 0.9f);
    // Taken from the function that gives the smoothing constants for a rate, so the model steps
    // with the coefficient for 48 kHz.
    const float k = smoothingConstants(48000.0f).paramCoeff;
    float drive = before.driveSmoothed, bits = before.bitsSmoothed;
    // The model carries on through all three blocks, 69 steps in total, without being set back to
    // the engine's value. A step lost or added at a block boundary therefore shows in the next
    // comparison.
    for (int frames : {1, 31, 37}) {
        rig.runSilence(frames, frames);
        for (int n = 0; n < frames; ++n) {
            smoothToward(drive, sanitizeParam(0.2f), k);
            smoothToward(bits, sanitizeParam(0.9f), k);
        }
        ASSERT_EQ(std::bit_cast<std::uint32_t>(rig.engine->smoothed.driveSmoothed),
                  std::bit_cast<std::uint32_t>(drive))
            << "after " << frames;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(rig.engine->smoothed.bitsSmoothed),
                  std::bit_cast<std::uint32_t>(bits));
        // The analysis shows the bit depth of the block's last frame.
        EXPECT_EQ(rig.engine->analysis.quantBitsShown.load(), curves::bitDepth(bits));
    }
}

TEST(EngineSampleRate, OutOfRangeRatesBecome44100) {
    struct Case {
        double rate, result;
    };
    // The accepted range is 8000 to 384000 with both ends included, as the rows just outside show.
    // Anything else, NaN and infinity too, becomes 44100 and not the nearer limit: 500000 does not
    // become 384000.
    for (const Case c : {Case{4000.0, 44100.0}, Case{500000.0, 44100.0},
                         Case{std::numeric_limits<double>::quiet_NaN(), 44100.0},
                         Case{std::numeric_limits<double>::infinity(), 44100.0},
                         Case{7999.9, 44100.0}, Case{8000.0, 8000.0}, Case{48000.0, 48000.0},
                         Case{384000.0, 384000.0}, Case{384000.1, 44100.0}}) {
        auto engine = std::make_unique<SignalEngine>();
        engine->setSampleRate(c.rate);
        EXPECT_EQ(engine->sampleRate, c.result) << "rate " << c.rate;
    }
}

// After a reset the engine sounds exactly like a fresh one that has the same smoothed values and
// noise state: nothing of the audio history survives, and nothing else is touched.
TEST(EngineReset, ClearsTheAudioStateAndKeepsSmoothersNoiseAnalysisAndRequests) {
    EngineRig used(48000.0);
    used.loadProgram(0);
    // The octave voices, the dive shifter and the anti-alias stage are all switched on, so that a
    // second of loud noise leaves something in their histories for the reset to clear.
    used.set(Sub1Oct, 1.0f);
    used.set(Sub2Oct, 1.0f);
    used.set(OctUp, 1.0f);
    used.set(DiveAmt, 0.5f);
    used.set(AAlias, 1.0f);
    used.run(test::noise(48000, 0.8f, 1));
    const SmoothedParams smoothedBefore = used.engine->smoothed;
    const std::uint32_t noiseBefore = used.engine->noise.noiseState;
    const std::int32_t scopeBefore = used.engine->analysis.scopeWriteIndex.load();
    const float peakBefore = used.engine->analysis.peakInL.load();
    // Made before the rate is set, to show that the reset does not drop a waiting request.
    used.engine->requestEditorDive();
    // Setting the rate resets the engine even when the rate is unchanged; this call is the reset
    // under test.
    used.engine->setSampleRate(48000.0);

    const SignalEngine& e = *used.engine;
    EXPECT_EQ(std::memcmp(&smoothedBefore, &e.smoothed, sizeof(SmoothedParams)), 0);
    EXPECT_EQ(e.noise.noiseState, noiseBefore);
    EXPECT_EQ(e.analysis.scopeWriteIndex.load(), scopeBefore);
    EXPECT_EQ(e.analysis.peakInL.load(), peakBefore);
    EXPECT_EQ(e.editorDiveRequest.load(), 1);
    // The cleared state is not all zeros: the gate starts open at full gain and the octave flip
    // sign starts at 1.
    EXPECT_EQ(e.gate.gateGain, 1.0f);
    EXPECT_TRUE(e.gate.gateOpen);
    EXPECT_EQ(e.octave.flipSign, 1.0f);
    EXPECT_EQ(e.octave.ring.writeIndex, 0);
    EXPECT_EQ(e.dive.diveShifter.phase, 0.0);
    // The ring is long, so it is sampled at every 97th position.
    for (int i = 0; i < PitchShifter::kRingLength; i += 97)
        ASSERT_EQ(e.octave.ring.sample(i)[0], 0.0f);

    EngineRig fresh(48000.0);
    for (int i = 0; i < kParamCount; ++i)
        fresh.set(i, used.get(i));
    // Everything the reset keeps is copied over, so that any remaining difference in the output
    // must come from audio history that was not cleared.
    fresh.engine->smoothed = used.engine->smoothed;
    fresh.engine->noise = used.engine->noise;
    fresh.engine->analysis.scopeDecimation = used.engine->analysis.scopeDecimation;
    // The used engine still has its request waiting. Without one here, only one of the two would
    // dive and the outputs would differ.
    fresh.engine->requestEditorDive();
    const StereoBuffer input = test::noise(24000, 0.8f, 2);
    const StereoBuffer a = used.run(input), b = fresh.run(input);
    EXPECT_TRUE(sameBits(a.left, b.left) && sameBits(a.right, b.right))
        << test::dumpAudio("reset_used", a, 48000) << " vs "
        << test::dumpAudio("reset_fresh", b, 48000);
}

TEST(EngineTempo, OutOfRangeOrMissingTempoMeans120) {
    EngineRig rig;
    // Synced dives take their length from the tempo. An eighth note is half a beat, so at 120 it
    // lasts 60 / 120 * 0.5 = 0.25 s, the value expected for each tempo that is refused.
    rig.set(DiveSyn, 0.5f);
    rig.set(DiveSpd, 0.0f); // 1/8
    struct Case {
        double tempo, seconds;
    };
    // 20 and 350 are still accepted: 20 gives 60 / 20 * 0.5 = 1.5 s. A tempo outside is replaced
    // by 120 and not clamped, so 10 gives 0.25 s and not 1.5 s. The constants are read directly,
    // without running audio.
    for (const Case c : {Case{10.0, 0.25}, Case{400.0, 0.25}, Case{19.9, 0.25}, Case{350.1, 0.25},
                         Case{std::numeric_limits<double>::quiet_NaN(), 0.25}, Case{20.0, 1.5},
                         Case{350.0, 60.0 / 350.0 * 0.5}, Case{140.0, 60.0 / 140.0 * 0.5}})
        EXPECT_DOUBLE_EQ(rig.engine->blockConstants(rig.params, c.tempo, false).dive.diveSeconds,
                         c.seconds)
            << "tempo " << c.tempo;
}

TEST(EngineBuffers, NothingHappensWithoutOutputsOrFrames) {
    EngineRig rig;
    // Program 0 moves the smoothers' targets away from their starting values, so even one
    // processed frame would change them.
    rig.loadProgram(0);
    std::vector<float> in(64, 0.5f), out(64, 7.0f);
    const float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {out.data(), out.data()};
    float* nullLeft[2] = {nullptr, out.data()};
    const SmoothedParams before = rig.engine->smoothed;
    rig.engine->processBlock(inputs, outputs, 0, rig.params, 120.0, false);
    rig.engine->processBlock(inputs, outputs, -5, rig.params, 120.0, false);
    rig.engine->processBlock(inputs, nullptr, 64, rig.params, 120.0, false);
    rig.engine->processBlock(inputs, nullLeft, 64, rig.params, 120.0, false);
    for (const float v : out)
        ASSERT_EQ(v, 7.0f);
    // A refused block does not count as time: neither the smoothers nor the scope counter advance.
    EXPECT_EQ(std::memcmp(&before, &rig.engine->smoothed, sizeof(before)), 0);
    EXPECT_EQ(rig.engine->analysis.scopeDecimation, 0);
}

TEST(EngineBuffers, MissingInputsGiveSilence) {
    EngineRig rig;
    rig.loadProgram(0);
    std::vector<float> l(64, 7.0f), r(64, 7.0f);
    float* outputs[2] = {l.data(), r.data()};
    // The two ways of having no input are a null array and an array of null channels. The first
    // call is checked on the left output, the second on the right.
    rig.engine->processBlock(nullptr, outputs, 64, rig.params, 120.0, false);
    const float* nullInputs[2] = {nullptr, nullptr};
    for (const float v : l)
        ASSERT_EQ(v, 0.0f);
    // Filled again, because the first call has already written the right channel.
    std::fill(r.begin(), r.end(), 7.0f);
    rig.engine->processBlock(nullInputs, outputs, 64, rig.params, 120.0, false);
    for (const float v : r)
        ASSERT_EQ(v, 0.0f);
}

// In-place processing, a shared output buffer and a missing right input all give what the
// plain call gives for the channels that reach the host.
TEST(EngineBuffers, InPlaceSharedAndMonoBuffers) {
    const StereoBuffer input = test::noise(4096, 0.7f, 9);
    EngineRig reference(48000.0), other(48000.0);
    reference.loadProgram(5);
    other.loadProgram(5);
    const StereoBuffer expected = reference.run(input, 256);

    StereoBuffer inPlace = input;
    for (std::size_t done = 0; done < input.frames(); done += 256) {
        // Input and output are the same memory, so the engine must have read both channels of a
        // frame before it writes that frame.
        float* io[2] = {inPlace.left.data() + done, inPlace.right.data() + done};
        other.engine->processBlock(io, io, 256, other.params, 120.0, false);
    }
    EXPECT_TRUE(sameBits(inPlace.left, expected.left) && sameBits(inPlace.right, expected.right));

    EngineRig mono(48000.0);
    mono.loadProgram(5);
    std::vector<float> shared(input.frames());
    for (std::size_t done = 0; done < input.frames(); done += 256) {
        const float* in[2] = {input.left.data() + done, input.right.data() + done};
        // With a null right output both channels go to the left buffer, the right one last, so
        // what stays there is the right channel.
        float* out[2] = {shared.data() + done, nullptr};
        mono.engine->processBlock(in, out, 256, mono.params, 120.0, false);
    }
    EXPECT_TRUE(sameBits(shared, expected.right)) << "a null right output writes R into L";

    // A missing right input is replaced by the left one, so the reference is a run that is given
    // the left signal on both channels.
    StereoBuffer dual(input.frames());
    dual.left = input.left;
    dual.right = input.left;
    EngineRig dualRig(48000.0), leftOnly(48000.0);
    dualRig.loadProgram(5);
    leftOnly.loadProgram(5);
    const StereoBuffer a = dualRig.run(dual, 256);
    StereoBuffer b(input.frames());
    for (std::size_t done = 0; done < input.frames(); done += 256) {
        const float* in[2] = {input.left.data() + done, nullptr};
        float* out[2] = {b.left.data() + done, b.right.data() + done};
        leftOnly.engine->processBlock(in, out, 256, leftOnly.params, 120.0, false);
    }
    EXPECT_TRUE(sameBits(a.left, b.left) && sameBits(a.right, b.right));
}

TEST(EngineMaster, MixZeroIsTheDryInputTimesTheOutputGain) {
    EngineRig rig(48000.0);
    rig.loadProgram(5);
    rig.set(Mix, 0.0f);
    rig.set(Output, curves::outputDbToNormalised(-6.0f));
    // Two seconds of silence bring mix and output gain to their targets; during the glide some of
    // the processed sound would still be mixed in.
    rig.runSilence(96000);
    const StereoBuffer input = test::noise(4800, 0.5f, 4);
    const StereoBuffer out = rig.run(input);
    // -6 dB is a factor of about 0.501. Each output sample is compared with the input sample at
    // the same position, so the dry path must not add any delay.
    const float gain = std::pow(10.0f, -6.0f / 20.0f);
    for (std::size_t i = 0; i < input.frames(); ++i) {
        ASSERT_NEAR(out.left[i], input.left[i] * gain, 1e-5f)
            << test::dumpAudio("mix0", out, 48000);
        ASSERT_NEAR(out.right[i], input.right[i] * gain, 1e-5f);
    }
}

TEST(EngineMaster, BypassCrossFadesToTheDryInputInThreeMilliseconds) {
    // Bypass can come from the parameter or from the argument of processBlock; both must fade in
    // the same way.
    for (const bool byParameter : {true, false}) {
        EngineRig rig(48000.0);
        rig.loadProgram(22);
        // Starts the fade from a running engine that holds audio history, with program 22's 1.5
        // bit sound far from the dry input.
        rig.run(test::noise(4800, 0.5f, 5));
        if (byParameter) rig.set(Bypass, 1.0f);
        const StereoBuffer input = test::noise(144, 0.5f, 6); // 3 ms
        StereoBuffer out(144);
        const float* in[2] = {input.left.data(), input.right.data()};
        float* o[2] = {out.left.data(), out.right.data()};
        rig.engine->processBlock(in, o, 144, rig.params, 120.0, !byParameter);
        // 144 frames are one time constant of the fade, so the active share has fallen from 1 to
        // about 0.368. The fade is exponential and not finished after 3 ms.
        EXPECT_NEAR(rig.engine->smoothed.activeSmoothed, std::exp(-1.0f), 0.005f);
        const StereoBuffer later = test::noise(9600, 0.5f, 7);
        StereoBuffer out2(9600);
        const float* in2[2] = {later.left.data(), later.right.data()};
        float* o2[2] = {out2.left.data(), out2.right.data()};
        rig.engine->processBlock(in2, o2, 9600, rig.params, 120.0, !byParameter);
        // The first 100 ms are skipped. That is over thirty time constants, after which nothing
        // audible of the processed sound is left.
        for (std::size_t i = 4800; i < 9600; ++i)
            ASSERT_NEAR(out2.left[i], later.left[i], 1e-6f)
                << test::dumpAudio("bypass", out2, 48000);
    }
}

TEST(EngineMaster, OutputNeverLeavesPlusMinusOnePointFive) {
    EngineRig rig(48000.0);
    rig.loadProgram(23);
    rig.set(Output, 1.0f);
    rig.set(Mix, 1.0f);
    rig.runSilence(48000);
    StereoBuffer square(9600);
    // The sign changes every 100 frames, which makes a full-scale square wave of 240 Hz.
    for (std::size_t i = 0; i < square.frames(); ++i)
        square.left[i] = square.right[i] = (i / 100) % 2 == 0 ? 1.0f : -1.0f;
    const StereoBuffer out = rig.run(square);
    // The exact value shows two things: the raised level does reach the limit, and no sample
    // passes it. The first 4800 frames are left out.
    EXPECT_EQ(test::peakOf(out.left, 4800), 1.5f) << test::dumpAudio("clamp", out, 48000);
    EXPECT_EQ(test::peakOf(out.right, 4800), 1.5f);
}

TEST(EngineAnalysis, ScopeTakesEveryFourthSampleAcrossBlocks) {
    EngineRig rig(48000.0);
    // Runs the samples as one block and returns both outputs. The right input is -0.5 times the
    // left, so a scope that took one channel instead of the mean of both would show a different
    // value.
    const auto block = [&](std::vector<float> samples) {
        std::vector<float> r(samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i)
            r[i] = -0.5f * samples[i];
        std::vector<float> ol(samples.size()), orr(samples.size());
        const float* in[2] = {samples.data(), r.data()};
        float* out[2] = {ol.data(), orr.data()};
        rig.engine->processBlock(in, out, static_cast<std::int32_t>(samples.size()), rig.params,
                                 120.0, false);
        return std::pair{ol, orr};
    };
    AnalysisFeed& feed = rig.engine->analysis;
    // Three samples do not fill a group of four, so no entry is written yet. The count must carry
    // over to the next block, whose single sample completes the group.
    block({0.1f, 0.2f, 0.3f});
    EXPECT_EQ(feed.scopeWriteIndex.load(), 0);
    const auto [l, r] = block({0.4f});
    EXPECT_EQ(feed.scopeWriteIndex.load(), 1);
    // The entry holds the fourth sample of the group and not an average over it: (0.4 - 0.2) / 2 =
    // 0.1.
    EXPECT_FLOAT_EQ(feed.scopePre[0].load(), (0.4f - 0.2f) / 2.0f);
    EXPECT_FLOAT_EQ(feed.scopePost[0].load(), (l[0] + r[0]) / 2.0f);
    // 2046 samples make 511 more entries, which takes the index from 1 to 512 and so back to 0.
    // The two samples left over stay in the decimation count.
    block(std::vector<float>(4 * 511 + 2, 0.0f));
    EXPECT_EQ(feed.scopeWriteIndex.load(), 0); // 512 entries: the ring is round
    EXPECT_EQ(feed.scopeDecimation, 2);
}

TEST(EngineAnalysis, PeaksAndReadOutsAtTheBlockEnd) {
    EngineRig rig(96000.0);
    rig.set(Rate, 0.0f);
    rig.set(Bits, 1.0f);
    rig.runSilence(96000);
    StereoBuffer input(256);
    input.left[10] = -0.75f;
    input.right[200] = 0.25f;
    // The NaN must not reach the input peak, which stays at the 0.75 of sample 10.
    input.left[20] = std::numeric_limits<float>::quiet_NaN();
    // The whole input is one block, so the peaks at positions 10 and 200 both belong to the block
    // the feed describes.
    const StereoBuffer out = rig.run(input, 256);
    const AnalysisFeed& feed = rig.engine->analysis;
    EXPECT_EQ(feed.peakInL.load(), 0.75f);
    EXPECT_EQ(feed.peakInR.load(), 0.25f);
    EXPECT_EQ(feed.peakOutL.load(), test::peakOf(out.left));
    EXPECT_EQ(feed.peakOutR.load(), test::peakOf(out.right));
    EXPECT_EQ(feed.effectiveRateShown.load(), 44100.0f);   // absolute, also at 96 kHz
    EXPECT_NEAR(feed.quantBitsShown.load(), 1.0f, 0.001f); // a float smoother stops an ulp short
    EXPECT_EQ(feed.gateOpenShown.load(), 1);
}

TEST(EngineAnalysis, DiveLinkPullsTheRateDownToItsFloor) {
    // Full dive amount holds the depth near 1 without a trigger, and DiveSt at 0 stands for -24
    // semitones.
    EngineRig rig(44100.0);
    rig.set(Rate, 1.0f);
    rig.set(DiveLnk, 1.0f);
    rig.set(DiveAmt, 1.0f);
    rig.set(DiveSt, 0.0f);
    rig.runSilence(44100);
    // Exactly 110, although the depth only comes near 1: the rate stops at a fixed floor.
    EXPECT_EQ(rig.engine->analysis.effectiveRateShown.load(), 110.0f);
    EXPECT_NEAR(rig.engine->analysis.diveDepthShown.load(), 1.0f, 1e-4f);
    EXPECT_NEAR(rig.engine->analysis.diveShiftShown.load(), -24.0f, 1e-3f);
}

TEST(EngineAnalysis, ClosedGateIsShown) {
    EngineRig rig(48000.0);
    rig.set(Gate, 1.0f);
    rig.runSilence(512);
    // A new engine shows 1 here, so the 0 must have been written by the block.
    EXPECT_EQ(rig.engine->analysis.gateOpenShown.load(), 0);
}

// A request made just before a reset still starts a dive in the next block; both are consumed.
TEST(EngineDive, RequestsSurviveAResetAndAreConsumedOnce) {
    // A pointer to the member function lets both kinds of request run through the same checks.
    struct Case {
        const char* name;
        void (SignalEngine::*request)();
    };
    for (const Case c : {Case{"editor", &SignalEngine::requestEditorDive},
                         Case{"midi", &SignalEngine::requestMidiDive}}) {
        EngineRig rig(48000.0);
        // A long dive, so that it is still under way after two blocks of 64 frames.
        rig.set(DiveSpd, 1.0f);
        (rig.engine.get()->*c.request)();
        rig.engine->reset();
        rig.runSilence(64, 64);
        EXPECT_TRUE(rig.engine->diveControl.diveActive) << c.name;
        EXPECT_GT(rig.engine->analysis.diveDepthShown.load(), 0.0f) << c.name;
        EXPECT_EQ(rig.engine->editorDiveRequest.load(), 0);
        EXPECT_EQ(rig.engine->midiDiveRequest.load(), 0);
        const double position = rig.engine->diveControl.divePosition;
        rig.runSilence(64, 64);
        // A request left standing would start the dive again in the second block and bring it back
        // to the same position, not further on.
        EXPECT_GT(rig.engine->diveControl.divePosition, position) << c.name << ": not restarted";
    }
    // Without a request nothing dives, which shows that the dives above come from the requests.
    EngineRig quiet(48000.0);
    quiet.runSilence(64, 64);
    EXPECT_FALSE(quiet.engine->diveControl.diveActive);
}

TEST(EngineDive, HeldDiveTriggerStartsOneRampAcrossBlocks) {
    EngineRig rig(48000.0);
    // The ramp lasts 2880 frames, that is 45 blocks of 64, so it is well over within the second
    // that follows.
    rig.set(DiveSpd, 0.0f); // 60 ms
    rig.set(DiveTrg, 1.0f);
    rig.runSilence(64, 64);
    EXPECT_TRUE(rig.engine->diveControl.diveActive);
    rig.runSilence(48000, 64);
    // The trigger is still held here. A trigger read as a level would start a new ramp each time
    // one ended; instead the ramp has stopped and the depth stays at its end.
    EXPECT_FALSE(rig.engine->diveControl.diveActive);
    EXPECT_GT(rig.engine->analysis.diveDepthShown.load(), 0.999f);
    rig.set(DiveTrg, 0.0f);
    rig.runSilence(48000, 64);
    // Letting go brings the depth back to exactly zero, not just close to it.
    EXPECT_EQ(rig.engine->analysis.diveDepthShown.load(), 0.0f);
}

TEST(EngineDive, FullDiveAmountShiftsWithoutATrigger) {
    EngineRig rig(48000.0);
    rig.set(DiveAmt, 1.0f);
    rig.set(DiveSt, 1.0f); // +12
    rig.runSilence(48000);
    EXPECT_NEAR(rig.engine->analysis.diveShiftShown.load(), 12.0f, 1e-3f);
    // The shift comes from the amount alone: no ramp has been started.
    EXPECT_FALSE(rig.engine->diveControl.diveActive);
}

} // namespace
} // namespace tavren
