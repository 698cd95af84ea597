// The stages one by one, driven through their per-sample functions with the block constants the
// engine would compute.
#include "dsp/anti_alias.h"
#include "dsp/dive.h"
#include "dsp/drive.h"
#include "dsp/filter.h"
#include "dsp/gate.h"
#include "dsp/log_cosh_table.h"
#include "dsp/octave_voices.h"
#include "dsp/output_stage.h"
#include "dsp/pre_tone.h"
#include "dsp/quantiser.h"
#include "dsp/reducer.h"
#include "dsp/sub_keep.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace tavren {
namespace {

constexpr float kFs = 48000.0f;

// Rounds to the nearest sample: at 48 kHz, 0.004 s is 192 samples.
int samples(double seconds) {
    return static_cast<int>(std::lround(seconds * static_cast<double>(kFs)));
}

// --- Gate --------------------------------------------------------------------------------------

TEST(Gate, ThresholdsFromTheGateValue) {
    struct Case {
        float gate;
        float openThreshold;
    };
    // The dB figures become linear levels: -18 dB is 0.1259 and -58.5 dB about 0.0012. A gate
    // value of 0.01 still counts as off and gives a threshold of 0.
    for (const Case c :
         {Case{0.0f, 0.0f}, Case{0.01f, 0.0f}, Case{1.0f, std::pow(10.0f, -18.0f / 20.0f)},
          Case{0.25f, std::pow(10.0f, -58.5f / 20.0f)}}) {
        const GateConstants g = gateConstants(c.gate, kFs);
        EXPECT_NEAR(g.openThreshold, c.openThreshold, 1e-7f) << "gate " << c.gate;
        // Halving a float of this size is exact, so equality can be demanded here without a
        // tolerance.
        EXPECT_EQ(g.closeThreshold, 0.5f * g.openThreshold);
    }
}

// Feeds a steady level for a while and reports the gate state at the end.
bool gateOpenAfter(GateState& s, const GateConstants& c, float level, double seconds) {
    // The channels get opposite signs, so a detector that summed them to mono would see silence.
    // The state belongs to the caller and carries over from one call to the next.
    for (int i = 0; i < samples(seconds); ++i)
        gateDetect(s, {level, -level}, c);
    return s.gateOpen;
}

TEST(Gate, OpensAtTheThresholdAndClosesSixDbBelow) {
    const GateConstants c = gateConstants(1.0f, kFs); // opens at 0.1259, closes below 0.0629
    // One state runs through all the steps, since the result for a level between the two
    // thresholds depends on what came before.
    GateState s;
    struct Step {
        float level;
        bool open;
    };
    // From open on silence it closes; each step holds for 300 ms.
    const Step steps[] = {{0.0f, false}, {0.1f, false},  {0.2f, true},  {0.08f, true},
                          {0.07f, true}, {0.05f, false}, {0.1f, false}, {0.13f, true}};
    int i = 0;
    for (const Step step : steps)
        EXPECT_EQ(gateOpenAfter(s, c, step.level, 0.3), step.open) << "step " << i++;
}

TEST(Gate, OffWhenAtOrBelowOnePercent) {
    for (const float gate : {0.0f, 0.005f, 0.01f}) {
        const GateConstants c = gateConstants(gate, kFs);
        GateState s;
        // With an opening threshold of 0, half a second of digital silence must still leave the
        // gate open, and its gain at exactly 1 rather than near it.
        EXPECT_TRUE(gateOpenAfter(s, c, 0.0f, 0.5));
        EXPECT_EQ(s.gateGain, 1.0f);
    }
}

TEST(Gate, ClosingFadesWithTheFourMillisecondSmoother) {
    const GateConstants c = gateConstants(1.0f, kFs);
    GateState s;
    // A single silent sample is enough to close a fresh gate, because its state starts open with
    // no level behind it; the gain then has the whole fade ahead of it.
    gateDetect(s, {0.0f, 0.0f}, c);
    ASSERT_FALSE(s.gateOpen);
    EXPECT_GT(s.gateGain, 0.99f); // not abrupt
    // Counting from 1 includes the sample already fed above, which makes 192 in all, or 4 ms. A
    // one-pole has then fallen to exp(-1), about 0.368.
    for (int i = 1; i < samples(0.004); ++i)
        gateDetect(s, {0.0f, 0.0f}, c);
    EXPECT_NEAR(s.gateGain, std::exp(-1.0f), 0.01f);
}

// --- Pre-tone ----------------------------------------------------------------------------------

TEST(PreTone, FlatInsideTheDeadZoneWhileTheSplitKeepsRunning) {
    const PreToneConstants c = preToneConstants(kFs);
    struct Case {
        float tone;
        bool flat;
    };
    // The dead zone reaches 0.005 to either side of 0.5 with its edges included; 0.5052 and 0.4948
    // lie just outside.
    for (const Case k : {Case{0.5f, true}, Case{0.505f, true}, Case{0.495f, true},
                         Case{0.5052f, false}, Case{0.4948f, false}, Case{1.0f, false}}) {
        PreToneState s;
        bool unchanged = true;
        for (int n = 0; n < 200; ++n) {
            const Stereo x{std::sin(0.3f * static_cast<float>(n)),
                           std::cos(0.05f * static_cast<float>(n))};
            const Stereo y = preTone(s, x, k.tone, c);
            // Exact equality over all 200 frames: inside the dead zone the input must come through
            // with no rounding at all.
            unchanged = unchanged && y == x;
        }
        EXPECT_EQ(unchanged, k.flat) << "tone " << k.tone;
        // The low band has to move even while the tone is flat; otherwise leaving the dead zone
        // would start from a stale split.
        EXPECT_NE(s.preToneLow[0], 0.0f);
    }
}

TEST(PreTone, TiltsTowardHighsOrLows) {
    const PreToneConstants c = preToneConstants(kFs);
    // Peak output for a sine of amplitude 1, which makes it the gain. The first 0.1 s is left out
    // so the filter's start does not count.
    const auto gainAt = [&](float tone, double hz) {
        PreToneState s;
        double peak = 0.0;
        for (int n = 0; n < samples(0.2); ++n) {
            const auto x = static_cast<float>(std::sin(2.0 * M_PI * hz * n / kFs));
            const float y = preTone(s, {x, x}, tone, c)[0];
            if (n > samples(0.1)) peak = std::max(peak, static_cast<double>(std::fabs(y)));
        }
        return peak;
    };
    EXPECT_GT(gainAt(1.0f, 8000.0), 1.5); // highs up by nearly 85 %
    EXPECT_NEAR(gainAt(1.0f, 50.0), 1.0, 0.02);
    EXPECT_GT(gainAt(0.0f, 50.0), 1.7);   // lows up
    EXPECT_LT(gainAt(0.0f, 8000.0), 0.3); // highs down
}

// --- Drive -------------------------------------------------------------------------------------

TEST(Drive, TransparentAtOrBelowHalfAPercentInEveryMode) {
    for (int mode = 0; mode < 4; ++mode) {
        const DriveConstants c = driveConstants(static_cast<float>(mode) / 3.0f, kFs);
        // The four modes sit at 0, 1/3, 2/3 and 1. This is an ASSERT because the checks below
        // would otherwise run against another mode.
        ASSERT_EQ(c.driveMode, mode);
        for (const float d : {0.0f, 0.004f, 0.005f}) {
            DriveState s;
            DriveCurves curves;
            const Stereo x{0.7f, -0.4f};
            EXPECT_EQ(drive(s, curves, logCoshTable(), x, d, c), x) << "mode " << mode;
            // Even a dry frame is remembered as the previous input, so a fold that starts on the
            // next frame interpolates from the right sample. This is asked of all four modes.
            EXPECT_EQ(s.foldPrev, x);
        }
        // A new state for the other side of the threshold: 0.0051 is just above the off limit of
        // 0.005 and must already change the sample.
        DriveState s;
        DriveCurves curves;
        EXPECT_NE(drive(s, curves, logCoshTable(), {0.7f, -0.4f}, 0.0051f, c)[0], 0.7f);
    }
}

TEST(Drive, RectifierLevelFollowsTheMonoSignAndCarriesNoDc) {
    const DriveConstants c = driveConstants(1.0f, kFs); // RECT
    // The input is a rectified sine times the sign, so it never crosses zero and the mono sign
    // stays the same for the whole run. Two runs then compare the two levels directly.
    const auto run = [&](float sign) {
        DriveState s;
        DriveCurves curves;
        std::vector<float> out;
        for (int n = 0; n < samples(2.0); ++n) {
            const auto v = static_cast<float>(std::fabs(std::sin(2.0 * M_PI * 110.0 * n / kFs)));
            out.push_back(
                drive(s, curves, logCoshTable(), {sign * 0.1f * v, sign * 0.1f * v}, 0.01f, c)[0]);
        }
        return out;
    };
    const std::vector<float> positive = run(1.0f), negative = run(-1.0f);
    // The first second is dropped, so the start of the run does not enter the mean.
    const auto settled = static_cast<std::size_t>(samples(1.0));
    double rmsP = 0, rmsN = 0, meanN = 0;
    for (std::size_t i = settled; i < positive.size(); ++i) {
        rmsP += positive[i] * positive[i];
        rmsN += negative[i] * negative[i];
        meanN += negative[i];
    }
    // The negative side comes out at 0.7 against 1.3 for the positive one, a ratio of about 0.538.
    EXPECT_NEAR(std::sqrt(rmsN / rmsP), 0.7 / 1.3, 0.01);
    // The mean has to stay under 2 % of the RMS level. A rectified wave has a large mean of its
    // own, so this fails if the DC is not taken out.
    EXPECT_LT(std::fabs(meanN / static_cast<double>(positive.size() - settled)),
              0.02 * std::sqrt(rmsN / static_cast<double>(positive.size() - settled)));
}

TEST(Drive, FoldStaysWithinItsBoundAtFullDrive) {
    const DriveConstants c = driveConstants(1.0f / 3.0f, kFs);
    DriveState s;
    DriveCurves curves;
    float peak = 0.0f;
    int signChanges = 0;
    float prev = 0.0f;
    for (int n = 0; n < samples(0.5); ++n) {
        const auto x = static_cast<float>(std::sin(2.0 * M_PI * 100.0 * n / kFs));
        const float y = drive(s, curves, logCoshTable(), {x, -x}, 1.0f, c)[0];
        peak = std::max(peak, std::fabs(y));
        // Counts each change between negative and non-negative output, which tells folding from
        // mere clipping: a clipped sine changes sign as often as a plain one.
        signChanges += (prev < 0.0f) != (y < 0.0f) ? 1 : 0;
        prev = y;
    }
    // The bound is 0.82 * 1.35 = 1.107.
    EXPECT_LE(peak, 0.82f * 1.35f);
    // Half a second at 100 Hz is 50 periods, or 100 half periods. The limit of 400 asks for more
    // than four sign changes in each on average, where an unfolded sine makes one.
    EXPECT_GT(signChanges, 4 * 2 * 50); // folded several times per half period
}

// The fold over runs of frames against the shaper frame by frame, to the bit: runs of every
// length up to the most, with the drive gliding through the off threshold and back, so that
// frames left dry sit between folded ones and the half-sample point follows both.
TEST(Drive, FoldOverARunOfFramesMatchesTheShaperFrameByFrameBitForBit) {
    const DriveConstants c = driveConstants(1.0f / 3.0f, kFs);
    // Two states start equal, one fed frame by frame and one in runs. They are never brought back
    // into line, so a difference left at the end of one run shows in the next.
    DriveState one, run;
    DriveCurves curves;
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> v(-1.2f, 1.2f);
    int n = 0, dryFrames = 0;
    // The length goes 1, 2, 3 up to kMostFoldFrames and then back to 1; n advances in the inner
    // loop, by one for each frame.
    for (std::int32_t length = 1; n < 20000; length = length % kMostFoldFrames + 1) {
        std::vector<Stereo> x(static_cast<std::size_t>(length));
        std::vector<float> d(x.size());
        for (std::size_t i = 0; i < x.size(); ++i, ++n) {
            x[i] = {v(rng), v(rng)};
            // The drive swings between -0.002 and 0.010 with a period of about 628 frames,
            // crossing 0.005 twice in each. A little over half the frames fall on the dry side.
            d[i] = 0.006f * static_cast<float>(std::cos(n * 0.01)) + 0.004f;
            dryFrames += d[i] <= kDriveOffBelow ? 1 : 0;
        }
        std::vector<Stereo> want(x.size());
        // The expected frames must be worked out first, because foldFrames writes its result over
        // x.
        for (std::size_t i = 0; i < x.size(); ++i)
            want[i] = driveAs<DriveFold>(one, curves, logCoshTable(), x[i], d[i], c);
        // The first accessor returns a reference, through which each frame is both read and
        // replaced; the second reads the drive of that frame.
        foldFrames(
            run, length, [&x](std::int32_t i) -> Stereo& { return x[static_cast<std::size_t>(i)]; },
            [&d](std::int32_t i) { return d[static_cast<std::size_t>(i)]; }, c.foldCoeff);
        // The bits are compared rather than the values, since 0.0 and -0.0 are equal as floats and
        // would hide a difference in sign.
        for (std::size_t i = 0; i < x.size(); ++i)
            for (std::size_t ch = 0; ch < 2; ++ch)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(x[i][ch]),
                          std::bit_cast<std::uint32_t>(want[i][ch]))
                    << "frame " << i << " of a run of " << length;
    }
    // Makes sure the drive really took both paths: out of some 20000 frames neither the dry nor
    // the folded ones may be nearly all.
    EXPECT_GT(dryFrames, 1000);
    EXPECT_LT(dryFrames, 19000);
}

// --- Reducer -----------------------------------------------------------------------------------

TEST(Reducer, TransparentNearTheSampleRateWithoutDrawingNoise) {
    ReducerState s;
    JitterNoise noise;
    const std::uint32_t before = noise.noiseState;
    // 0.985 of the sample rate is itself still transparent, as the limit is exclusive; full jitter
    // must make no difference there.
    for (const float rate : {kFs, 0.985f * kFs}) {
        const Stereo x{0.3f, -0.2f};
        EXPECT_EQ(sampleRateReducer(s, noise, x, rate, 1.0f, kFs), x);
    }
    EXPECT_EQ(noise.noiseState, before);
    // Just below the limit the reducer runs and draws its noise although jitter is 0, so the
    // random sequence does not depend on the jitter setting.
    sampleRateReducer(s, noise, {0.0f, 0.0f}, 0.98f * kFs, 0.0f, kFs);
    EXPECT_NE(noise.noiseState, before); // draws also without jitter
}

// With a ramp as input, the k-th hold holds the ramp at the exact instant k / step - 1, on both
// channels alike while jitter is off (0.005 and below).
TEST(Reducer, HoldsAtFractionalInstantsWithoutJitterOnBothChannels) {
    for (const float jitter : {0.0f, 0.005f})
        for (const double step : {0.3, 0.125, 0.0731}) {
            ReducerState s;
            JitterNoise noise;
            const auto rate = static_cast<float>(step * kFs);
            // The rate is rounded to float before the reducer sees it, so the expected instants
            // use the step it really gets, not the nominal one.
            const double realStep = static_cast<double>(rate) / static_cast<double>(kFs);
            int holds = 0;
            float last = 0.0f;
            for (int n = 0; n < 2000; ++n) {
                const float x = 0.001f * static_cast<float>(n);
                const Stereo y = sampleRateReducer(s, noise, {x, 2.0f * x}, rate, jitter, kFs);
                // Exact on purpose: with one shared hold instant, doubling the input doubles the
                // interpolated value without rounding.
                ASSERT_EQ(y[1], 2.0f * y[0]);
                if (y[0] != last) {
                    ++holds;
                    // For a step of 0.3 the phase first passes 1 at n = 3, with 1.2. The excess of
                    // 0.2 is two thirds of a step, so the instant lies one third of the way from
                    // sample 2 to sample 3. The held value is 0.002333, which is 0.001 * (1 / 0.3
                    // - 1).
                    ASSERT_NEAR(y[0], 0.001 * (holds / realStep - 1.0), 2e-5) << "hold " << holds;
                    last = y[0];
                }
            }
            EXPECT_NEAR(holds, 2000 * realStep, 1.0) << "step " << step << " jitter " << jitter;
        }
}

TEST(Reducer, JitterVariesTheHoldPeriodPerChannelAroundTheSameMean) {
    ReducerState s;
    JitterNoise noise;
    const float rate = kFs / 8.0f;
    int holds[2] = {0, 0};
    int differentInstants = 0;
    Stereo last{0.0f, 0.0f};
    const int n = 80000;
    for (int i = 0; i < n; ++i) {
        // The ramp starts at 1 and keeps rising, so each new hold has a new value and a change of
        // output marks a hold.
        const float x = static_cast<float>(i + 1);
        const Stereo y = sampleRateReducer(s, noise, {x, x}, rate, 1.0f, kFs);
        for (std::size_t ch = 0; ch < 2; ++ch)
            if (y[ch] != last[ch]) ++holds[ch];
        differentInstants += y[0] != y[1] ? 1 : 0;
        last = y;
    }
    // A hold every 8 samples on average makes 10000 in 80000 samples; 3 % allows 300 either way.
    for (const int h : holds)
        EXPECT_NEAR(h, n / 8, n / 8 * 0.03);
    // With one noise draw per channel the hold instants drift apart, so the outputs must differ on
    // more than a quarter of the samples.
    EXPECT_GT(differentInstants, n / 4);
}

// --- Quantiser ---------------------------------------------------------------------------------

// The grid rounds halves away from zero, to the bit: the halves, the signs of zero, the last
// fractional floats below 2^23, the whole ones above, and a spread of bit patterns. The
// reference rounds in double, where |x| + 0.5 is exact for every float. (Not every C library's
// roundf gets 0.49999997 right; the one under Windows rounds it up to 1.)
TEST(Quantiser, RoundingIsHalfAwayFromZeroBitForBit) {
    // Takes the magnitude, adds a half, floors, and gives the sign back, so -0.3 becomes -0.0 and
    // not 0.0. In float, 0.49999997 + 0.5 would round up to 1 before the floor; double keeps it
    // below.
    const auto reference = [](float x) {
        if (!std::isfinite(x)) return x;
        const double whole = std::floor(std::fabs(static_cast<double>(x)) + 0.5);
        return std::copysign(static_cast<float>(whole), x);
    };
    // 8388607.5 is the largest float with a fractional part and must go to 8388608; from there on
    // floats are whole and must pass unchanged.
    std::vector<float> inputs{0.0f,       -0.0f,       0.5f,         -0.5f,      1.5f,
                              -2.5f,      0.49999997f, -0.49999997f, 8388607.5f, -8388607.5f,
                              8388608.0f, 16777217.0f, 1e30f,        -1e-40f,    1e-45f,
                              INFINITY,   -INFINITY};
    // A congruential generator that relies on the wrap of unsigned arithmetic. Its full period
    // means no pattern comes twice here, and reading raw bits as floats reaches denormals and huge
    // values alike.
    std::uint32_t bits = 1u;
    for (int i = 0; i < 200000; ++i) {
        bits = bits * 1664525u + 1013904223u;
        const auto x = std::bit_cast<float>(bits);
        // NaNs are left out because the comparison is by bits, and the payload of a NaN is not
        // part of the rule being tested.
        if (!std::isnan(x)) inputs.push_back(x);
    }
    for (const float x : inputs)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(roundHalfAway(x)),
                  std::bit_cast<std::uint32_t>(reference(x)))
            << "x = " << x;
    EXPECT_EQ(roundHalfAway(0.49999997f), 0.0f);
}

TEST(Quantiser, OneBitLevelSetsPerCurve) {
    struct Case {
        int mode;
        std::vector<float> levels;
    };
    // At one bit the linear and mu-law curves share three levels, while the asymmetric one has its
    // middle level at -0.08 instead of 0.
    const Case cases[] = {{CrushLinear, {-1.0f, 0.0f, 1.0f}},
                          {CrushMuLaw, {-1.0f, 0.0f, 1.0f}},
                          {CrushAsym, {-0.92f, -0.08f, 0.92f}}};
    for (const Case& c : cases) {
        QuantiserCurves curves;
        const QuantiserGrid grid = quantiserGrid(curves, 1.0f);
        ASSERT_EQ(grid.bits, 1.0f);
        ASSERT_EQ(grid.levels, 1.0f);
        std::set<float> seen;
        for (float x = -1.0f; x <= 1.0f; x += 0.001f) {
            const float y = crushQuantiser(c.mode, {x, -x}, grid, curves)[0];
            bool known = false;
            for (const float l : c.levels)
                known = known || std::fabs(y - l) < 1e-5f;
            EXPECT_TRUE(known) << "mode " << c.mode << " x " << x << " gives " << y;
            // Values are rounded to hundredths before they are collected, so results that differ
            // by a rounding error count as one level.
            seen.insert(std::round(y * 100.0f));
        }
        // The check above shows that no other level occurs; this one shows that each listed level
        // is really reached.
        EXPECT_EQ(seen.size(), c.levels.size()) << "mode " << c.mode;
    }
}

TEST(Quantiser, AsymFoldsFullScaleBackInsteadOfClipping) {
    QuantiserCurves curves;
    const QuantiserGrid oneBit = quantiserGrid(curves, 1.0f);
    struct Case {
        float x, asym;
    };
    // Past full scale the asymmetric curve turns back: 1.0 gives 0.92, but 1.4 gives 0.08, nearer
    // to zero.
    for (const Case c : {Case{1.0f, 0.92f}, Case{1.4f, 0.08f}, Case{-1.4f, -0.92f}})
        EXPECT_NEAR(crushAsym(c.x, oneBit), c.asym, 1e-5f) << "x " << c.x;
    // The linear curve clips instead: 1.4 stops at 1.0 with one bit, and at setting 0.2 an input
    // of 3.0 stops at 1.2.
    EXPECT_EQ(crushLinear(1.4f, oneBit), 1.0f);
    EXPECT_EQ(crushLinear(3.0f, quantiserGrid(curves, 0.2f)), 1.2f);
}

TEST(Quantiser, SixteenBitsPassUnquantised) {
    QuantiserCurves curves;
    const QuantiserGrid grid = quantiserGrid(curves, 0.0f);
    // The bits setting runs backwards: 0 means 16 bits, which leaves samples untouched, and 1
    // means one bit.
    EXPECT_EQ(grid.bits, 16.0f);
    const Stereo x{0.123456f, -0.654321f};
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_EQ(crushQuantiser(mode, x, grid, curves), x);
}

TEST(Quantiser, FractionalDepthGivesFractionalLevelCounts) {
    QuantiserCurves curves;
    const float b = curves::bitDepthToNormalised(6.5f);
    const QuantiserGrid grid = quantiserGrid(curves, b);
    EXPECT_NEAR(grid.bits, 6.5f, 1e-4f);
    // The level count is 2^(bits - 1), not rounded to a whole number: 6.5 bits give 2^5.5, about
    // 45.25.
    EXPECT_NEAR(grid.levels, std::pow(2.0f, 5.5f), 1e-2f);
}

// --- Anti-alias --------------------------------------------------------------------------------

TEST(AntiAlias, RunsOnlyWhenOnAndTheRateIsReduced) {
    struct Case {
        float amount, rate;
        bool active;
    };
    // Two conditions must both hold: an amount above 0.005 and a rate below 0.9 of the sample
    // rate. The pairs sit on either side of each limit, and a rate of exactly 0.9 counts as not
    // reduced.
    for (const Case c : {Case{0.5f, 0.5f * kFs, true}, Case{0.005f, 0.5f * kFs, false},
                         Case{0.006f, 0.5f * kFs, true}, Case{1.0f, 0.9f * kFs, false},
                         Case{1.0f, 0.89f * kFs, true}, Case{0.0f, 1000.0f, false}}) {
        EXPECT_EQ(antiAliasActive(c.amount, c.rate, kFs), c.active);
        AntiAliasState s;
        // The filter memory is given values it could not hold by chance, so a stage that runs when
        // it should be idle gives itself away.
        s.antiAliasStage1 = {SvfLanes{0.25f, 0.0f, 0.0f, 0.0f}, SvfLanes{-0.5f, 0.0f, 0.0f, 0.0f}};
        AntiAliasCurves curves;
        const Stereo x{0.4f, 0.1f};
        const Stereo y = antiAliasFilter(s, curves, x, c.amount, c.rate, kFs);
        // An idle stage must leave both the sample and its memory alone; for an active one it is
        // enough that either has changed.
        EXPECT_EQ(y == x && s.antiAliasStage1.channel(0).s1 == 0.25f, !c.active)
            << "amount " << c.amount << " rate " << c.rate;
    }
}

// --- Dive --------------------------------------------------------------------------------------

DiveConstants diveFor(float spd, int mode, double tempo, float fs = kFs) {
    // The sync mode is stored as a value from 0 to 1 in steps of a half, hence the factor.
    return diveConstants({0.0f, spd, static_cast<float>(mode) * 0.5f, 0.35f, 1.0f, 0.0f}, fs,
                         tempo);
}

// Starts a ramp by an editor request and counts the ticks until it ends by itself. The cap of ten
// million ticks turns a ramp that never ends into a failed comparison instead of a hang.
int rampLength(const DiveConstants& c) {
    DiveState s;
    diveBlockStart(s, c, true, false);
    int n = 0;
    while (s.diveActive && n < 10000000) {
        diveEnvelopeTick(s, c, 0.0f);
        ++n;
    }
    return n;
}

TEST(Dive, RampLastsItsTimeInMillisecondsOrNoteValues) {
    struct Case {
        float spd;
        int mode;
        double tempo;
        double seconds;
    };
    // At 120 BPM a beat lasts 0.5 s, so an eighth is 0.25 s and a bar of four beats 2 s. At 60000
    // BPM an eighth would last 0.5 ms, and the 20 ms minimum takes over.
    const Case cases[] = {
        {0.0f, DiveSyncMs, 120.0, 0.060},
        {1.0f, DiveSyncMs, 120.0, 2.400},
        {curves::diveMillisecondsToNormalised(480.0f), DiveSyncMs, 120.0, 0.480},
        {curves::diveMillisecondsToNormalised(340.0f), DiveSyncAuto, 120.0, 0.340},
        {0.0f, DiveSyncTempo, 120.0, 0.25}, // 1/8
        {0.3f, DiveSyncTempo, 120.0, 0.5},  // 1/4
        {0.52f, DiveSyncTempo, 120.0, 1.0}, // 1/2
        {0.7f, DiveSyncTempo, 120.0, 2.0},  // 1 BAR
        {1.0f, DiveSyncTempo, 120.0, 4.0},  // 2 BAR
        {0.0f, DiveSyncTempo, 350.0, 60.0 / 350.0 * 0.5},
        {0.0f, DiveSyncTempo, 60000.0, 0.020}, // never shorter than 20 ms
    };
    for (const Case& c : cases) {
        const DiveConstants k = diveFor(c.spd, c.mode, c.tempo);
        // The allowance is in samples: 1.5 covers the rounding of the ramp's length and of its
        // last tick.
        EXPECT_NEAR(rampLength(k), c.seconds * kFs, 1.5)
            << "spd " << c.spd << " mode " << c.mode << " tempo " << c.tempo;
    }
}

TEST(Dive, HeldTriggerStartsOneRampHoldsAndReleases) {
    DiveParams p{0.0f, 0.0f, 0.0f, 0.35f, 1.0f, 1.0f};
    const DiveConstants held = diveConstants(p, kFs, 120.0);
    // The two sets of constants differ in the trigger alone, so whatever changes between them
    // comes from pressing or letting go.
    p.diveTrg = 0.0f;
    const DiveConstants released = diveConstants(p, kFs, 120.0);
    DiveState s;
    diveBlockStart(s, held, false, false);
    EXPECT_TRUE(s.diveActive);
    int blocks = 0;
    for (; blocks < 20; ++blocks) { // 20 blocks of 512 samples, 213 ms
        // The trigger is still down at each new block. Only the change from up to down may start a
        // ramp, so these calls must leave the running one alone.
        diveBlockStart(s, held, false, false);
        // At block 0 no tick has run since the start, so the position is still 0 and says nothing.
        // From block 1 on, a 0 would mean a restart.
        if (blocks > 0) {
            EXPECT_NE(s.divePosition, 0.0) << "restarted at block " << blocks;
        }
        for (int n = 0; n < 512; ++n)
            diveEnvelopeTick(s, held, 0.0f);
    }
    // The ramp takes 60 ms, or 2880 samples, and so ends in the sixth block; the remaining blocks
    // show the envelope holding.
    EXPECT_FALSE(s.diveActive);
    EXPECT_GT(s.diveEnvelope, 0.999f); // holding at full depth
    diveBlockStart(s, released, false, false);
    // The release has a time constant of 75 ms, so after 3600 samples exp(-1) of the full depth is
    // left.
    for (int n = 0; n < samples(0.075); ++n)
        diveEnvelopeTick(s, released, 0.0f);
    EXPECT_NEAR(s.diveEnvelope, std::exp(-1.0f), 0.01f);
    for (int n = 0; n < samples(1.0); ++n)
        diveEnvelopeTick(s, released, 0.0f);
    // After 1.075 s an exponential fall alone would leave about 6e-7, so an exact 0 needs a snap
    // to zero at the end.
    EXPECT_EQ(s.diveEnvelope, 0.0f);
    // A new press is a new edge.
    diveBlockStart(s, held, false, false);
    EXPECT_TRUE(s.diveActive);
}

TEST(Dive, AnyRequestRestartsARunningRamp) {
    const DiveConstants c = diveFor(1.0f, DiveSyncMs, 120.0);
    struct Case {
        bool editor, midi;
    };
    for (const Case k : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        DiveState s;
        diveBlockStart(s, c, true, false);
        // 1000 ticks are a small part of the 115200 in a 2.4 s ramp, so the request meets a ramp
        // still running.
        for (int n = 0; n < 1000; ++n)
            diveEnvelopeTick(s, c, 0.0f);
        ASSERT_GT(s.divePosition, 0.0);
        diveBlockStart(s, c, k.editor, k.midi);
        EXPECT_EQ(s.divePosition, 0.0);
        EXPECT_TRUE(s.diveActive);
    }
}

TEST(Dive, DepthIsTheLargerOfEnvelopeAndAmountAndDrivesShiftAndLink) {
    DiveParams p{0.0f, 0.5f, 0.0f, 0.35f, 0.5f, 0.0f};
    const DiveConstants c = diveConstants(p, kFs, 120.0);
    DiveState s;
    // Nothing has triggered this state, so its envelope is 0 and the depth of 1 comes from the
    // amount passed in. The link result is its setting of 0.5 times that depth.
    const DiveFrame f = diveEnvelopeTick(s, c, 1.0f);
    EXPECT_EQ(f.diveDepth, 1.0f);
    EXPECT_EQ(f.diveShift, -24.0f);
    EXPECT_EQ(f.diveLink, 0.5f);
    p.diveSt = 2.0f / 3.0f; // 0 semitones
    // The conversion of 2/3 may leave a small rest, but it has to stay within 0.02 semitones,
    // where the pitch shifter is idle.
    EXPECT_LE(std::fabs(diveEnvelopeTick(s, diveConstants(p, kFs, 120.0), 1.0f).diveShift), 0.02f);
}

// The automatic trigger: one hit per crossing of 0.12, none within 160 ms of the last start,
// and none again until the follower has fallen to 0.12 or below.
TEST(Dive, AutoTriggerHoldOffAndReArm) {
    const DiveConstants autoMode = diveFor(0.5f, DiveSyncAuto, 120.0);
    const DiveConstants msMode = diveFor(0.5f, DiveSyncMs, 120.0);
    // A stretch of constant level; start and length are in seconds.
    struct Burst {
        double at, length;
        float level;
    };
    struct Case {
        const char* name;
        const DiveConstants* constants;
        std::vector<Burst> bursts;
        int starts;
    };
    // Hits at 0 and 0.08 s fall within the 160 ms hold-off and count once; at 0.25 s the second
    // one counts. A level held for 0.6 s outlasts the hold-off but never lets the follower fall,
    // so it starts one ramp.
    const std::vector<Case> cases = {
        {"single hit", &autoMode, {{0.0, 0.005, 0.2f}}, 1},
        {"second hit inside the hold-off", &autoMode, {{0.0, 0.005, 0.2f}, {0.08, 0.005, 0.2f}}, 1},
        {"second hit after the hold-off", &autoMode, {{0.0, 0.005, 0.2f}, {0.25, 0.005, 0.2f}}, 2},
        {"sustained level never re-arms", &autoMode, {{0.0, 0.6, 0.5f}}, 1},
        {"not in AUTO", &msMode, {{0.0, 0.005, 0.2f}}, 0},
        {"below the level", &autoMode, {{0.0, 0.05, 0.11f}}, 0},
    };
    for (const Case& c : cases) {
        DiveState s;
        int starts = 0;
        for (int n = 0; n < samples(1.0); ++n) {
            const double t = n / static_cast<double>(kFs);
            float x = 0.0f;
            for (const Burst& b : c.bursts)
                if (t >= b.at && t < b.at + b.length) x = b.level;
            // Cleared before each call, so the flag is true afterwards only if this very sample
            // started a ramp. The ramp itself is not advanced here.
            s.diveActive = false;
            diveAutoTrigger(s, {x, -x}, *c.constants);
            starts += s.diveActive ? 1 : 0;
        }
        EXPECT_EQ(starts, c.starts) << c.name;
    }
}

// --- Octave voices -----------------------------------------------------------------------------

TEST(OctaveVoices, SumIsNormalisedByTheVoiceLevels) {
    // With all three voices at full the sum is scaled by 1 / 2.05; with none there is nothing to
    // make room for and the factor is 1.
    EXPECT_FLOAT_EQ(octaveConstants(1.0f, 1.0f, 1.0f, kFs).octaveNorm, 1.0f / 2.05f);
    EXPECT_EQ(octaveConstants(0.0f, 0.0f, 0.0f, kFs).octaveNorm, 1.0f);
    auto s = std::make_unique<OctaveState>();
    const OctaveConstants off = octaveConstants(0.0f, 0.0f, 0.0f, kFs);
    const Stereo x{0.3f, -0.6f};
    EXPECT_EQ(octaveVoices(*s, x, 0.0f, off), x);
    // Keeping the ring filled means a voice that is turned up later finds real past input there.
    EXPECT_EQ(s->ring.writeIndex, 1); // the ring is written while the voices are off
    octaveVoices(*s, {0.0f, 0.0f}, 0.0f, off);
    octaveVoices(*s, {0.0f, 0.0f}, 0.0f, off);
    // Two more frames of silence have been written by now, and the first frame must still be
    // readable behind them.
    EXPECT_EQ(s->ring.sample(0)[1], -0.6f);
}

TEST(OctaveVoices, SubTwoSquareIsSilentOnSilence) {
    auto s = std::make_unique<OctaveState>();
    // The second level is the only one up, so whatever is heard beyond the input comes from the
    // square voice.
    const OctaveConstants c = octaveConstants(0.0f, 1.0f, 0.0f, kFs);
    for (int n = 0; n < samples(0.5); ++n) {
        const Stereo y = octaveVoices(*s, {0.0f, 0.0f}, 0.0f, c);
        // Exact zeros are asked for: a square that ran at even a tiny level would be heard as a
        // tone in silence.
        ASSERT_EQ(y[0], 0.0f);
        ASSERT_EQ(y[1], 0.0f);
    }
    // With signal and an open envelope the square appears and flips at upward crossings.
    int flips = 0;
    float prevSign = s->flipSign;
    for (int n = 0; n < samples(0.5); ++n) {
        const auto x = static_cast<float>(std::sin(2.0 * M_PI * 100.0 * n / kFs));
        octaveVoices(*s, {x, x}, 0.5f, c);
        flips += s->flipSign != prevSign ? 1 : 0;
        prevSign = s->flipSign;
    }
    // 100 Hz for half a second gives 50 upward crossings, one flip each; the allowance of 1 covers
    // the start, where the sine begins at zero.
    EXPECT_NEAR(flips, 50, 1);
}

TEST(DiveShifter, IdleBelowAFiftiethOfASemitone) {
    auto s = std::make_unique<DiveShifterState>();
    const Stereo x{0.25f, 0.5f};
    EXPECT_EQ(diveShift(*s, x, 0.02f, 2304.0), x);
    // The phase shows whether the shifter really rested: a shift of exactly 0.02 leaves it at 0,
    // while -0.03 moves it, so the limit applies to the size of the shift in either direction.
    EXPECT_EQ(s->diveShifter.phase, 0.0);
    diveShift(*s, x, -0.03f, 2304.0);
    EXPECT_NE(s->diveShifter.phase, 0.0);
}

// --- Filter ------------------------------------------------------------------------------------

TEST(Filter, DampingFromResonanceWithinItsClamps) {
    EXPECT_FLOAT_EQ(filterDamping(0.0f), 0.95f);
    EXPECT_FLOAT_EQ(filterDamping(1.0f), 0.11f);
    // Resonance outside 0 to 1 runs into the clamps at 0.06 and 0.95. The setting of 1 gives 0.11
    // and so stays clear of the lower one.
    EXPECT_FLOAT_EQ(filterDamping(2.0f), 0.06f);
    EXPECT_FLOAT_EQ(filterDamping(-1.0f), 0.95f);
}

TEST(Filter, CutoffCurveDiveLinkAndNyquistClamp) {
    FilterCurves curves;
    EXPECT_NEAR(filterCutoffHz(curves, 0.0f, 0.0f), 60.0f, 1e-3f);
    EXPECT_NEAR(filterCutoffHz(curves, 1.0f, 0.0f), 18000.0f, 0.05f);
    // A full dive link multiplies the cutoff by 0.18^0.72, about 0.29.
    EXPECT_NEAR(filterCutoffHz(curves, 0.8f, 1.0f) / filterCutoffHz(curves, 0.8f, 0.0f),
                std::pow(0.18f, 0.72f), 1e-4f);
    // The same factor would take 60 Hz down to about 17 Hz, so the equality shows that 60 Hz is
    // also the floor.
    EXPECT_EQ(filterCutoffHz(curves, 0.0f, 1.0f), 60.0f);
    // At 8 kHz an 18 kHz cutoff acts at 0.46 fs.
    const SvfCoefficients high = svfCoefficients(18000.0f / 8000.0f, 0.5f);
    // 18000 / 8000 is 2.25 times the sample rate, far past Nyquist. It must give the very
    // coefficients of 0.46, not merely similar ones.
    const SvfCoefficients limit = svfCoefficients(0.46f, 0.5f);
    EXPECT_EQ(high.g, limit.g);
    EXPECT_EQ(high.a, limit.a);
}

TEST(Filter, FormantBandsAtTheEnds) {
    FilterCurves curves;
    struct Case {
        float cutoffHz, reso, f1, f2, damping;
    };
    // The cutoff moves both formants together, from 260 and 750 Hz at its low end to 840 and 2400
    // Hz at its high end, while the resonance narrows the damping from 0.18 to 0.06.
    for (const Case c :
         {Case{60.0f, 0.0f, 260.0f, 750.0f, 0.18f}, Case{18000.0f, 1.0f, 840.0f, 2400.0f, 0.06f}}) {
        const FormantBands f = formantBands(curves, c.cutoffHz, c.reso);
        EXPECT_NEAR(f.f1Hz, c.f1, 0.01f);
        EXPECT_NEAR(f.f2Hz, c.f2, 0.01f);
        EXPECT_NEAR(f.damping, c.damping, 1e-6f);
    }
}

TEST(Filter, ModesShapeTheSpectrum) {
    const auto gainAt = [](int mode, double hz) {
        FilterState s;
        FilterCurves curves;
        double peak = 0.0;
        for (int n = 0; n < samples(0.3); ++n) {
            const auto x = 0.1f * static_cast<float>(std::sin(2.0 * M_PI * hz * n / kFs));
            // All modes are measured with the cutoff at 1 kHz and no resonance. The input is 0.1,
            // which is divided out again below.
            const float y = filterTick(s, curves, mode, {x, x}, curves::cutoffToNormalised(1000.0f),
                                       0.0f, 0.0f, kFs)[0];
            if (n > samples(0.2)) peak = std::max(peak, static_cast<double>(std::fabs(y)));
        }
        return peak / 0.1;
    };
    EXPECT_NEAR(gainAt(FilterLp24, 100.0), 1.0, 0.02);
    // 8 kHz is three octaves above the cutoff. A 12 dB slope would still leave roughly 0.015, so
    // the limit of 0.01 calls for the steeper one.
    EXPECT_LT(gainAt(FilterLp24, 8000.0), 0.01);
    EXPECT_LT(gainAt(FilterHp12, 100.0), 0.02);
    EXPECT_NEAR(gainAt(FilterHp12, 10000.0), 1.0, 0.02);
    EXPECT_GT(gainAt(FilterBp12, 1000.0), 5.0 * gainAt(FilterBp12, 100.0));
}

// --- Sub keep ----------------------------------------------------------------------------------

TEST(SubKeep, OffAtOrBelowHalfAPercent) {
    const SubKeepConstants c = subKeepConstants(0.005f, kFs);
    SubKeepState s;
    const Stereo dry{0.5f, -0.5f};
    const SubKeepLow band = subKeepLowBand(s, dry, c);
    // The setting is off, yet the filters must advance, so that turning it up later starts from a
    // settled band.
    EXPECT_NE(band.low[0], 0.0f); // the band runs anyway
    EXPECT_EQ(subKeepApply(dry, band, c), dry);
}

// At full setting the dry low band replaces the processed one in mono: the side of a bass
// shrinks (the band's phase shift leaves a rest), the mid gains 15 %, and highs pass untouched.
TEST(SubKeep, FullSettingMakesTheLowEndMono) {
    const SubKeepConstants c = subKeepConstants(1.0f, kFs);
    const auto sideAndMid = [&](double hz) {
        // A new state for each frequency, so nothing of the first sine is left in the filters when
        // the second is measured.
        SubKeepState s;
        float side = 0.0f, mid = 0.0f;
        for (int n = 0; n < samples(1.0); ++n) {
            const auto v = static_cast<float>(std::sin(2.0 * M_PI * hz * n / kFs));
            const Stereo dry{0.8f * v, 0.2f * v}; // mid 0.5, side 0.3
            const Stereo y = subKeepApply(dry, subKeepLowBand(s, dry, c), c);
            // Peaks are taken from the second half alone, after the low band has settled.
            if (n > samples(0.5)) {
                side = std::max(side, std::fabs(0.5f * (y[0] - y[1])));
                mid = std::max(mid, std::fabs(0.5f * (y[0] + y[1])));
            }
        }
        return std::pair{side / 0.3f, mid / 0.5f};
    };
    const auto [lowSide, lowMid] = sideAndMid(20.0);
    // Where the band passes fully, the side keeps 1 - 0.85 = 0.15. At 20 Hz its phase lag of about
    // 20 degrees spoils the cancellation and raises this to about 0.37.
    EXPECT_LT(lowSide, 0.4f);
    // The mid loses 0.85 of its low band and gets a whole one back, hence 1 - 0.85 + 1 = 1.15.
    EXPECT_NEAR(lowMid, 1.15f, 0.03f);
    const auto [highSide, highMid] = sideAndMid(4000.0);
    EXPECT_NEAR(highSide, 1.0f, 0.02f);
    EXPECT_NEAR(highMid, 1.0f, 0.02f);
}

// --- Output stage ------------------------------------------------------------------------------

// The last clamp before the host: within the limit a sample passes with its bits (signed zero and
// denormals included), beyond it stops at the limit with its sign, and what is no number is
// silence.
TEST(OutputStage, SafetyClampPassesLimitsAndSilencesWhatIsNoNumber) {
    const float inf = std::numeric_limits<float>::infinity();
    // The next float above the limit is the smallest input the clamp has to change.
    const float justAbove = std::nextafter(kOutputLimit, 2.0f);
    struct Case {
        float in;
        float out;
    };
    // 3e38 is still finite and stops at the limit, whereas infinity counts as no number and
    // becomes 0. The bits are compared because -0.0 would pass for 0.0 otherwise.
    for (const Case c :
         {Case{0.0f, 0.0f}, Case{-0.0f, -0.0f}, Case{1e-40f, 1e-40f}, Case{0.7f, 0.7f},
          Case{-1.2f, -1.2f}, Case{kOutputLimit, kOutputLimit}, Case{-kOutputLimit, -kOutputLimit},
          Case{justAbove, kOutputLimit}, Case{-justAbove, -kOutputLimit}, Case{3e38f, kOutputLimit},
          Case{-3e38f, -kOutputLimit}, Case{inf, 0.0f}, Case{-inf, 0.0f},
          Case{std::numeric_limits<float>::quiet_NaN(), 0.0f},
          Case{-std::numeric_limits<float>::quiet_NaN(), 0.0f}})
        EXPECT_EQ(std::bit_cast<std::uint32_t>(safetyClamp(c.in)),
                  std::bit_cast<std::uint32_t>(c.out))
            << "input " << c.in;
}

// The master clipper takes both channels in two lanes where it can and falls back to the clipper
// channel by channel otherwise; either way every sample has the bits the clipper alone gives.
TEST(OutputStage, BothChannelsClipWithTheBitsOfTheClipperChannelByChannel) {
    const LogCoshTable& table = logCoshTable();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Starts with one frame because case 0 below reads the last one, and i = 0 is such a case.
    std::vector<Stereo> inputs{{0.3f, -0.3f}};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> wide(-2.5f, 2.5f), slow(-0.00004f, 0.00004f);
    for (int i = 0; i < 4000; ++i) {
        switch (i % 8) {
        case 0: // one channel in the midpoint form, the other not
            // The left input moves by at most 0.00004 from the frame before, while the right one
            // jumps. That frame is finite, as case 0 always follows case 7 or the first entry.
            inputs.push_back({inputs.back()[0] + slow(random), wide(random)});
            break;
        case 5: // beyond the table's end on one channel
            inputs.push_back({wide(random), wide(random) * 5.0f});
            break;
        case 2: // silence and its signed zeros
            inputs.push_back({(i / 8) % 2 == 0 ? 0.0f : -0.0f, 0.0f});
            break;
        case 3: // an input that is no number, then its recovery
            // A NaN in one round of three, an infinity in the others. The frame after it is
            // ordinary, so the clipper's memory is tested on the way back as well.
            inputs.push_back({(i / 8) % 3 == 0 ? nan : inf, wide(random)});
            break;
        default:
            inputs.push_back({wide(random), wide(random)});
        }
    }
    // The clipper under test and the reference each keep their own memory, both start empty, and
    // both see the same frames in the same order.
    OutputState lanes;
    std::array<float, 2> prev{};
    std::array<AdaaTerm, 2> term{};
    std::size_t frame = 0;
    for (const Stereo& x : inputs) {
        const Stereo got = outputClip(lanes, table, x);
        for (std::size_t ch = 0; ch < 2; ++ch) {
            const float expected = adaaTanh(table, x[ch], prev[ch], kOutputClipK, &term[ch]);
            ASSERT_EQ(std::bit_cast<std::uint32_t>(got[ch]), std::bit_cast<std::uint32_t>(expected))
                << "frame " << frame << " channel " << ch << " input " << x[ch];
            // The stored input is compared too, since a difference there would not show in the
            // output until the next frame.
            ASSERT_EQ(std::bit_cast<std::uint32_t>(lanes.outputClipPrev[ch]),
                      std::bit_cast<std::uint32_t>(prev[ch]));
        }
        ++frame;
    }
}

} // namespace
} // namespace tavren
