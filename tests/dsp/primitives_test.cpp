// The shared primitives: the soft clipper and its table, the four-lane curves, the filter
// section, the one-pole rule and the pitch shifter's reads.
#include "dsp/adaa_tanh.h"
#include "dsp/log_cosh_table.h"
#include "dsp/octave_voices.h"
#include "dsp/one_pole.h"
#include "dsp/pitch_shifter.h"
#include "dsp/sin4.h"
#include "dsp/svf.h"
#include "dsp/tanh4.h"
#include "dsp/tap_ring.h"
#include "dsp/warp_tan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace tavren {
namespace {

TEST(LogCosh, MatchesTheClosedFormAndItsEnds) {
    for (double x = -12.0; x <= 12.0; x += 0.0137)
        EXPECT_NEAR(logCosh(x), std::log(std::cosh(x)), 2e-6) << "x = " << x;
    EXPECT_EQ(logCosh(10.0), 10.0 - std::log(2.0));
    EXPECT_EQ(logCosh(-3.0), logCosh(3.0));
}

std::int32_t ulpsApart(float a, float b) {
    return std::abs(std::bit_cast<std::int32_t>(a) - std::bit_cast<std::int32_t>(b));
}

// The four-lane tanh against the double tanh rounded to float, within one unit in the last place
// and nearly always on it; every lane on its own, whatever its neighbours hold, odd in its sign,
// exactly +-1 far out and at infinity, tiny arguments their own tanh, a NaN kept.
TEST(Tanh4, EachLaneIsTheRoundedTanhOfItsOwnInput) {
    constexpr std::int32_t kAllowedUlps = 1;
    std::int32_t worst = 0;
    long offByOne = 0, lanes = 0;
    for (float x = 1e-6f; x < 12.0f; x *= 1.0001f) {
        const Float4 in{x, -x, 0.5f * x, 3.0f};
        const Float4 out = tanh4(in);
        for (int lane = 0; lane < 4; ++lane) {
            const auto rounded = static_cast<float>(std::tanh(static_cast<double>(in[lane])));
            const std::int32_t apart = ulpsApart(out[lane], rounded);
            worst = std::max(worst, apart);
            offByOne += apart == 1;
            ++lanes;
        }
        ASSERT_EQ(out[1], -out[0]) << "x = " << x;
    }
    EXPECT_LE(worst, kAllowedUlps);
    EXPECT_LT(offByOne, lanes / 10000) << "of " << lanes;
    const Float4 ends = tanh4(Float4{0.0f, 20.0f, -20.0f, 1e-30f});
    EXPECT_EQ(ends[0], 0.0f);
    EXPECT_EQ(ends[1], 1.0f);
    EXPECT_EQ(ends[2], -1.0f);
    EXPECT_EQ(ends[3], 1e-30f);
    const float inf = std::numeric_limits<float>::infinity();
    const Float4 far = tanh4(Float4{inf, -inf, -0.0f, 9.5f});
    EXPECT_EQ(far[0], 1.0f);
    EXPECT_EQ(far[1], -1.0f);
    EXPECT_TRUE(std::signbit(far[2]));
    EXPECT_EQ(far[3], 1.0f);
    const Float4 withNaN =
        tanh4(Float4{0.5f, std::numeric_limits<float>::quiet_NaN(), 2.0f, -1.0f});
    EXPECT_TRUE(std::isnan(withNaN[1]));
    EXPECT_LE(ulpsApart(withNaN[0], static_cast<float>(std::tanh(0.5))), 2);
    EXPECT_LE(ulpsApart(withNaN[3], static_cast<float>(std::tanh(-1.0))), 2);
}

// The warp tangent against the double tangent rounded to float, over a spread of the floats of
// the whole clamped cutoff range and the ones around pi/4, where it turns from the sine over the
// cosine to minus the cosine over the sine; a lane is its own whatever the other lane holds.
TEST(WarpTan, EachLaneIsTheRoundedTangentWithinOneUnitInTheLastPlace) {
    std::int32_t worst = 0;
    long exact = 0, all = 0;
    const auto check = [&](float w, float neighbour) {
        const WarpPair pair = warpTan2(w, neighbour);
        const auto rounded = static_cast<float>(std::tan(static_cast<double>(kPi * w)));
        const std::int32_t apart = ulpsApart(pair.first, rounded);
        worst = std::max(worst, apart);
        exact += apart == 0 ? 1 : 0;
        ++all;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(pair.first),
                  std::bit_cast<std::uint32_t>(warpTan(w)))
            << "w = " << w;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(warpTan2(neighbour, w).second),
                  std::bit_cast<std::uint32_t>(pair.first))
            << "w = " << w;
    };
    const auto lowest = std::bit_cast<std::uint32_t>(clampSvfCutoff(0.0f));
    const auto highest = std::bit_cast<std::uint32_t>(clampSvfCutoff(1.0f));
    for (std::uint32_t bits = lowest; bits <= highest; bits += 61)
        check(std::bit_cast<float>(bits), 0.25f);
    check(std::bit_cast<float>(highest), 0.0002f);
    float w = 0.25f;
    for (int i = 0; i < 20000; ++i)
        w = std::nextafter(w, 0.0f);
    for (int i = 0; i < 40000; ++i, w = std::nextafter(w, 1.0f))
        check(w, 0.46f);
    EXPECT_LE(worst, 1);
    EXPECT_GT(static_cast<double>(exact), 0.9999 * static_cast<double>(all));
}

// The four-lane sine against the double sine rounded to float, over the fold's whole range of
// magnitudes and at the floats next to multiples of pi/2, where the reduction loses most; the
// lanes beyond its range, and those that are not finite, are the C library's.
TEST(Sin4, EachLaneIsTheRoundedSineOfItsOwnInput) {
    std::int32_t worst = 0;
    const auto check = [&worst](const Float4& in) {
        const Float4 out = sin4(in);
        for (int lane = 0; lane < 4; ++lane) {
            const auto rounded = static_cast<float>(std::sin(static_cast<double>(in[lane])));
            worst = std::max(worst, ulpsApart(out[lane], rounded));
        }
        return out;
    };
    for (float x = 1e-6f; x < 1e6f; x *= 1.00003f) {
        const Float4 out = check(Float4{x, -x, 0.37f * x, 1.0f + x});
        ASSERT_EQ(std::bit_cast<std::uint32_t>(out[1]), std::bit_cast<std::uint32_t>(-out[0]))
            << "x = " << x;
    }
    for (int k = 1; k < 2000; ++k) {
        const auto near = static_cast<float>(k * 1.5707963267948966);
        check(Float4{near, std::nextafter(near, 0.0f), std::nextafter(near, 1e7f), -near});
    }
    EXPECT_LE(worst, 1);

    const Float4 ends = sin4(Float4{0.0f, -0.0f, 1e-30f, -1e-30f});
    EXPECT_EQ(std::bit_cast<std::uint32_t>(ends[0]), std::bit_cast<std::uint32_t>(0.0f));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(ends[1]), std::bit_cast<std::uint32_t>(-0.0f));
    EXPECT_EQ(ends[2], 1e-30f);
    EXPECT_EQ(ends[3], -1e-30f);
    const float inf = std::numeric_limits<float>::infinity();
    const Float4 outside = sin4(Float4{3.0e7f, inf, std::nanf(""), 0.5f});
    EXPECT_EQ(outside[0], std::sin(3.0e7f));
    EXPECT_TRUE(std::isnan(outside[1]));
    EXPECT_TRUE(std::isnan(outside[2]));
    EXPECT_EQ(outside[3], std::sin(0.5f));
}

TEST(AdaaTanh, ConstantInputSettlesOnTanhFromTheSecondCall) {
    struct Case {
        float x, k;
    };
    for (const Case c :
         {Case{0.7f, 2.0f}, Case{-0.3f, 1.15f}, Case{2.5f, 4.0f}, Case{0.01f, 1.8f}}) {
        float prev = 0.0f;
        adaaTanh(c.x, prev, c.k);
        const float second = adaaTanh(c.x, prev, c.k);
        EXPECT_NEAR(second, std::tanh(c.k * c.x) / c.k, 1e-6f) << "x " << c.x << " k " << c.k;
    }
}

TEST(AdaaTanh, LargeSteadyInputApproachesOneOverK) {
    float prev = 0.0f;
    float y = 0.0f;
    for (int i = 0; i < 4; ++i)
        y = adaaTanh(50.0f, prev, 2.0f);
    EXPECT_NEAR(y, 0.5f, 1e-6f);
}

TEST(AdaaTanh, NonFiniteInputGivesZeroAndForgetsThePast) {
    for (const float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()}) {
        float prev = 0.8f;
        EXPECT_EQ(adaaTanh(bad, prev, 2.0f), 0.0f);
        EXPECT_EQ(prev, 0.0f);
        float fresh = 0.0f;
        EXPECT_EQ(adaaTanh(0.5f, prev, 2.0f), adaaTanh(0.5f, fresh, 2.0f));
    }
    float poisoned = std::numeric_limits<float>::quiet_NaN();
    float zero = 0.0f;
    EXPECT_EQ(adaaTanh(0.5f, poisoned, 2.0f), adaaTanh(0.5f, zero, 2.0f));
}

TEST(AdaaTanh, TinyOrNegativeKBehavesAsTheFloor) {
    for (const float k : {0.0f, -3.0f, 0.01f}) {
        float a = 0.2f, b = 0.2f;
        EXPECT_EQ(adaaTanh(0.9f, a, k), adaaTanh(0.9f, b, 0.05f)) << "k " << k;
    }
}

// The kept antiderivative term must never change a single bit of the result.
TEST(AdaaTanh, KeptTermGivesTheSameBitsAsRecomputing) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    std::uniform_int_distribution<int> pick(0, 9);
    float prevPlain = 0.0f, prevKept = 0.0f;
    AdaaTerm term;
    float x = 0.0f;
    for (int i = 0; i < 20000; ++i) {
        // Runs of repeated and near-repeated inputs exercise both branches and the cache keys.
        const int p = pick(rng);
        if (p < 3)
            x = value(rng);
        else if (p < 5)
            x += 0.00001f;
        const float k = p == 9 ? 1.8f : 1.15f;
        if (i == 5000) prevPlain = prevKept = 0.0f; // what a reset does
        const float a = adaaTanh(logCoshTable(), x, prevPlain, k);
        const float b = adaaTanh(logCoshTable(), x, prevKept, k, &term);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(a), std::bit_cast<std::uint32_t>(b)) << "i " << i;
    }
}

TEST(Svf, ClampsCutoffAndDamping) {
    const auto same = [](const SvfCoefficients& a, const SvfCoefficients& b) {
        return a.g == b.g && a.k == b.k && a.a == b.a;
    };
    EXPECT_TRUE(same(svfCoefficients(0.9f, 0.5f), svfCoefficients(0.46f, 0.5f)));
    EXPECT_TRUE(same(svfCoefficients(0.0f, 0.5f), svfCoefficients(0.0002f, 0.5f)));
    EXPECT_TRUE(same(svfCoefficients(0.1f, 0.0f), svfCoefficients(0.1f, 0.04f)));
    EXPECT_TRUE(same(svfCoefficients(0.1f, 5.0f), svfCoefficients(0.1f, 1.2f)));
}

TEST(Svf, ConstantInputPassesTheLowPassOnly) {
    SvfState s;
    const SvfCoefficients c = svfCoefficients(0.01f, 0.707f);
    SvfOutputs o{};
    for (int i = 0; i < 20000; ++i)
        o = svfTick(s, 0.6f, c);
    EXPECT_NEAR(o.lp, 0.6f, 1e-5f);
    EXPECT_NEAR(o.bp, 0.0f, 1e-5f);
    EXPECT_NEAR(o.hp, 0.0f, 1e-5f);
}

// A Butterworth section (R = 0.707): its low-pass and high-pass both pass 1/sqrt(2) of a sine
// at the cutoff.
TEST(Svf, ButterworthSectionIsThreeDbDownAtCutoff) {
    const float fs = 48000.0f, fc = 1000.0f;
    SvfState s;
    const SvfCoefficients c = svfCoefficients(fc / fs, 0.707f);
    double lpPeak = 0.0, hpPeak = 0.0;
    for (int n = 0; n < 48000; ++n) {
        const auto x = static_cast<float>(std::sin(2.0 * M_PI * fc * n / fs));
        const SvfOutputs o = svfTick(s, x, c);
        if (n > 24000) {
            lpPeak = std::max(lpPeak, static_cast<double>(std::fabs(o.lp)));
            hpPeak = std::max(hpPeak, static_cast<double>(std::fabs(o.hp)));
        }
    }
    EXPECT_NEAR(lpPeak, std::sqrt(0.5), 0.01);
    EXPECT_NEAR(hpPeak, std::sqrt(0.5), 0.01);
}

TEST(Svf, StereoTickMatchesTheScalarTickBitForBit) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> v(-1.0f, 1.0f), w(0.0f, 0.5f), r(0.0f, 1.3f);
    SvfStereoState stereo;
    SvfState left, right;
    for (int i = 0; i < 20000; ++i) {
        const SvfCoefficients c = svfCoefficients(w(rng), r(rng));
        const float l = v(rng), rr = v(rng);
        const SvfStereoOutputs o = svfTick(stereo, toLanes({l, rr}), c);
        const SvfOutputs a = svfTick(left, l, c), b = svfTick(right, rr, c);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(o.lp[0]), std::bit_cast<std::uint32_t>(a.lp));
        ASSERT_EQ(std::bit_cast<std::uint32_t>(o.bp[1]), std::bit_cast<std::uint32_t>(b.bp));
        ASSERT_EQ(std::bit_cast<std::uint32_t>(o.hp[1]), std::bit_cast<std::uint32_t>(b.hp));
        ASSERT_EQ(stereo.channel(0).s1, left.s1);
        ASSERT_EQ(stereo.channel(1).s2, right.s2);
    }
}

TEST(OnePole, ReachesOneMinusOneOverETheTimeConstantLater) {
    for (const float fs : {44100.0f, 48000.0f, 96000.0f}) {
        const float k = onePoleCoefficient(fs, 0.008f);
        float v = 0.0f;
        const int n = static_cast<int>(std::lround(0.008f * fs));
        for (int i = 0; i < n; ++i)
            smoothToward(v, 1.0f, k);
        EXPECT_NEAR(v, 1.0f - std::exp(-1.0f), 2e-3f) << "fs " << fs;
    }
}

TEST(PitchShifter, TapPairReadMatchesTheSingleReadBitForBit) {
    auto shifter = std::make_unique<PitchShifter>();
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> v(-1.0f, 1.0f);
    for (int i = 0; i < PitchShifter::kRingLength; ++i)
        shifter->write({v(rng), v(rng)});
    std::uniform_real_distribution<double> pos(-12000.0, 40000.0);
    for (int i = 0; i < 5000; ++i) {
        const double p1 = pos(rng), p2 = pos(rng);
        const PitchShifter::Taps t = shifter->readTaps(p1, p2);
        const Stereo a = shifter->read(p1), b = shifter->read(p2);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(t[0]), std::bit_cast<std::uint32_t>(a[0]));
        ASSERT_EQ(std::bit_cast<std::uint32_t>(t[1]), std::bit_cast<std::uint32_t>(a[1]));
        ASSERT_EQ(std::bit_cast<std::uint32_t>(t[2]), std::bit_cast<std::uint32_t>(b[0]));
        ASSERT_EQ(std::bit_cast<std::uint32_t>(t[3]), std::bit_cast<std::uint32_t>(b[1]));
    }
}

// The bounded wrap of a shifter's own positions against the general one, over the positions a
// shifter reads and the ones just below zero, where adding the ring's length rounds up to it.
TEST(PitchShifter, BoundedTapReadMatchesTheGeneralReadBitForBit) {
    auto shifter = std::make_unique<PitchShifter>();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> v(-1.0f, 1.0f);
    for (int i = 0; i < PitchShifter::kRingLength; ++i)
        shifter->write({v(rng), v(rng)});
    std::vector<double> positions = {0.0,      -0.0,     1e-300, -1e-300,      -0x1p-39,
                                     -0x1p-38, -0x1p-37, -1.0,   32767.999999, -12016.0};
    std::uniform_real_distribution<double> pos(-12016.0, 32767.0);
    for (int i = 0; i < 5000; ++i)
        positions.push_back(pos(rng));
    for (std::size_t i = 0; i + 1 < positions.size(); ++i) {
        const double p1 = positions[i], p2 = positions[i + 1];
        const PitchShifter::Taps general = shifter->readTaps(p1, p2);
        const PitchShifter::Taps bounded = shifter->readTapsWithin(p1, p2);
        for (int lane = 0; lane < 4; ++lane)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(bounded[lane]),
                      std::bit_cast<std::uint32_t>(general[lane]))
                << "positions " << p1 << ", " << p2 << " lane " << lane;
    }
}

// The ring of kept cubics against the ring of samples: written in runs of every length up to the
// most per write (odd ones leave a lane pair unused), round the ring several times, with spells
// of samples alone whose cubics are completed when reading starts again; every tap a shifter can
// read, including just below zero, where the bounded wrap rounds up to the length.
TEST(TapRing, TapsMatchTheSampleRingBitForBit) {
    auto samples = std::make_unique<PitchShifter>();
    auto cubics = std::make_unique<TapRing>();
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> v(-1.0f, 1.0f);
    std::uniform_real_distribution<double> delay(PitchShifter::kShortestDelay, 12016.0);
    std::vector<Stereo> run;
    bool cubicsCurrent = true;
    int checked = 0;
    for (int written = 0, length = 1; written < 3 * TapRing::kLength;
         written += length, length = length % TapRing::kMostPerWrite + 1) {
        run.clear();
        for (int k = 0; k < length; ++k)
            run.push_back({v(rng), v(rng)});
        for (const Stereo& x : run)
            samples->write(x);
        const auto sampleAt = [&run](std::int32_t k) { return run[static_cast<std::size_t>(k)]; };
        // A third of the time no tap reads and the ring keeps its samples alone, in spells longer
        // than a tap reaches back.
        const bool read = (written / 16000) % 3 != 1;
        const bool completed = read && !cubicsCurrent;
        if (completed) cubics->completeCubics(tapReach(12000.0));
        cubicsCurrent = read;
        const std::int32_t first =
            read ? cubics->write(length, sampleAt) : cubics->writeSamples(length, sampleAt);
        ASSERT_EQ(first, (samples->writeIndex - length) & PitchShifter::kRingMask);
        ASSERT_EQ(cubics->writeIndex, samples->writeIndex);
        if (!read) continue;
        const double newest = PitchShifter::newestSlot(samples->writeIndex);
        std::vector<double> positions = {newest - PitchShifter::kShortestDelay, newest - 12016.0};
        // Slot kLength - 1, which these read, is complete once the ring came round past slot 1, and
        // is within a tap's reach of the newest slot.
        if (written > TapRing::kLength && newest >= 16.0 && newest <= 12000.0) {
            positions.push_back(-0x1p-38);
            positions.push_back(-1e-300);
        }
        for (int i = 0; i < 4; ++i)
            positions.push_back(newest - delay(rng));
        // Right after the cubics were completed, every delay a tap of the first frame written can
        // have, the one that reaches back furthest.
        for (double d = 16.0; completed && d <= 12016.0; d += 0.75)
            positions.push_back(static_cast<double>(first) - d);
        for (std::size_t i = 0; i + 1 < positions.size(); ++i) {
            const double p1 = positions[i], p2 = positions[i + 1];
            const PitchShifter::Taps want = samples->readTapsWithin(p1, p2);
            const TapRing::Taps got = cubics->readTapsWithin(p1, p2);
            for (int lane = 0; lane < 4; ++lane)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(got[lane]),
                          std::bit_cast<std::uint32_t>(want[lane]))
                    << "positions " << p1 << ", " << p2 << " lane " << lane;
            ++checked;
        }
    }
    EXPECT_GT(checked, 10000);
    cubics->clear();
    EXPECT_EQ(cubics->writeIndex, 0);
    for (int i = 0; i < TapRing::kLength; i += 97)
        ASSERT_EQ(cubics->readTapsWithin(i + 0.5, i + 0.25)[0], 0.0f);
}

// The fixed-ratio voice (one-way phase wrap, shared ring, newest slot given) against the general
// shifter, at the three octave ratios and both ends of the window, over several cycles of the
// phase.
TEST(PitchShifter, FixedRatioShiftMatchesTheGeneralShiftBitForBit) {
    struct Case {
        double ratio;
        bool rising;
    };
    for (const Case c : {Case{0.5, true}, Case{0.25, true}, Case{2.0, false}}) {
        for (const float fs : {11025.0f, 44100.0f, 96000.0f, 400000.0f}) {
            auto general = std::make_unique<PitchShifter>();
            auto ring = std::make_unique<TapRing>();
            FixedRatioVoice fixed;
            auto memo = std::make_unique<FadeMemo>();
            const double window = PitchShifter::windowSamples(fs);
            const double step = PitchShifter::phaseStep(c.ratio, window);
            std::mt19937 rng(7);
            std::uniform_real_distribution<float> v(-1.0f, 1.0f);
            for (int n = 0; n < 3 * PitchShifter::kRingLength; ++n) {
                const Stereo x{v(rng), v(rng)};
                general->write(x);
                const Stereo a = general->shiftBy(step, window);
                const auto newest =
                    static_cast<double>(ring->write(1, [&x](std::int32_t) { return x; }));
                const Stereo b = c.rising ? fixed.shift<true>(*ring, step, window, newest, *memo)
                                          : fixed.shift<false>(*ring, step, window, newest, *memo);
                ASSERT_EQ(std::bit_cast<std::uint64_t>(fixed.phase),
                          std::bit_cast<std::uint64_t>(general->phase));
                ASSERT_EQ(std::bit_cast<std::uint32_t>(b[0]), std::bit_cast<std::uint32_t>(a[0]))
                    << "ratio " << c.ratio << " fs " << fs << " sample " << n;
                ASSERT_EQ(std::bit_cast<std::uint32_t>(b[1]), std::bit_cast<std::uint32_t>(a[1]))
                    << "ratio " << c.ratio << " fs " << fs << " sample " << n;
            }
        }
    }
}

TEST(PitchShifter, CatmullRomHitsTheSamplesAndWrapsTheRing) {
    auto shifter = std::make_unique<PitchShifter>();
    for (int i = 0; i < 100; ++i)
        shifter->write({static_cast<float>(i), -static_cast<float>(i)});
    EXPECT_EQ(shifter->read(42.0)[0], 42.0f);
    EXPECT_EQ(shifter->read(42.0)[1], -42.0f);
    EXPECT_NEAR(shifter->read(42.5)[0], 42.5f, 1e-5f); // a ramp is reproduced exactly
    EXPECT_EQ(shifter->read(42.0 - PitchShifter::kRingLength)[0], 42.0f);
    EXPECT_EQ(shifter->read(42.0 + PitchShifter::kRingLength)[0], 42.0f);
}

// An octave down halves the frequency: count zero crossings of the shifted output.
TEST(PitchShifter, OctaveDownHalvesTheFrequency) {
    auto shifter = std::make_unique<PitchShifter>();
    const float fs = 48000.0f;
    const double window = PitchShifter::windowSamples(fs);
    int crossingsIn = 0, crossingsOut = 0;
    float prevIn = 0.0f, prevOut = 0.0f;
    for (int n = 0; n < 96000; ++n) {
        const auto x = static_cast<float>(std::sin(2.0 * M_PI * 400.0 * n / fs));
        shifter->write({x, x});
        const float y = shifter->shift(0.5, window)[0];
        if (n > 48000) {
            crossingsIn += (prevIn <= 0.0f && x > 0.0f) ? 1 : 0;
            crossingsOut += (prevOut <= 0.0f && y > 0.0f) ? 1 : 0;
        }
        prevIn = x;
        prevOut = y;
    }
    EXPECT_NEAR(static_cast<double>(crossingsOut), crossingsIn / 2.0, crossingsIn * 0.05);
}

TEST(PitchShifter, WindowIsFortyEightMillisecondsWithinItsLimits) {
    EXPECT_DOUBLE_EQ(PitchShifter::windowSamples(48000.0f), 2304.0);
    EXPECT_DOUBLE_EQ(PitchShifter::windowSamples(8000.0f), 512.0);
    EXPECT_DOUBLE_EQ(PitchShifter::windowSamples(384000.0f), 12000.0);
}

} // namespace
} // namespace tavren
