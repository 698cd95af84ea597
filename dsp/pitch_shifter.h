// Two-tap delay-line pitch shifter with a raised-cosine cross-fade, one ring per channel.
// The two channels of one slot sit side by side, so a tap reads both from the same cache lines,
// and every shifter is padded by a cache line so that the rings' write positions (which move in
// step) do not fall into the same cache sets.
#pragma once

#include "dsp/one_pole.h"
#include "dsp/stereo.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tavren {

// The raised-cosine fade of a shifter whose phase moves by a fixed step: its phases come round
// again cycle after cycle with the same bits, so each fade is kept with the exact bits of its
// phase, in a slot picked by where the phase lies in the cycle. A hit is the very value cos gives.
// The two gains of a cross-fade: tap 1 at the fade, tap 2 at 1 - fade.
struct FadeGains {
    float tap1 = 0.0f;
    float tap2 = 1.0f;
};

struct FadeMemo {
    static constexpr std::int32_t kSlots = 8192; // above every fixed step's slots per cycle
    std::array<std::uint32_t, kSlots> phaseBits; // a NaN pattern marks a slot as empty
    std::array<FadeGains, kSlots> gains{};       // both, so a hit needs no subtraction

    FadeMemo() { phaseBits.fill(0xffffffffu); }
};

class alignas(64) PitchShifter {
public:
    static constexpr std::int32_t kRingLength = 32768;
    static constexpr std::int32_t kRingMask = kRingLength - 1;
    static constexpr double kShortestDelay = 16.0;

    struct Slot {
        float a = 0.0f; // channel A: left
        float b = 0.0f; // channel B: right
    };

    // Four float lanes: tap 1 channel A, tap 1 channel B, tap 2 channel A, tap 2 channel B.
    using Taps = float __attribute__((vector_size(16)));

    PitchShifter() = default;
    PitchShifter(const PitchShifter&) = delete;
    PitchShifter& operator=(const PitchShifter&) = delete;

    // Both rings to zero, write index and phase to 0.
    void clear() noexcept;

    void write(const Stereo& x) noexcept {
        const Slot s{x[0], x[1]};
        // One read of the index: every slot written below follows from the same position.
        const std::int32_t index = writeIndex & kRingMask;
        const auto at = static_cast<std::size_t>(index) + kGuardBefore;
        ring_[at] = s;
        // The copies beside the ring's ends let every read take four neighbouring slots as they
        // lie in memory, without wrapping.
        if (index < kGuardAfter)
            ring_[at + kRingLength] = s;
        else if (index == kRingMask)
            ring_[0] = s;
        writeIndex = (index + 1) & kRingMask;
    }

    // The window in samples for the block's sample rate: 48 ms, kept within [512, 12000].
    static double windowSamples(float fs) noexcept {
        const double w = 0.048 * static_cast<double>(fs);
        return w < 512.0 ? 512.0 : (w > 12000.0 ? 12000.0 : w);
    }

    // The phase moves by this much per sample at a ratio; a block constant for a fixed ratio.
    static double phaseStep(double ratio, double window) noexcept { return (1.0 - ratio) / window; }

    // The shifted pair at ratio = 2^(semitones / 12); called after the current sample was written.
    Stereo shift(double ratio, double window) noexcept {
        return shiftBy(phaseStep(ratio, window), window);
    }

    // memo, when given, keeps the fades of a fixed step.
    Stereo shiftBy(double step, double window, FadeMemo* memo = nullptr) noexcept {
        phase += step;
        while (phase >= 1.0)
            phase -= 1.0;
        while (phase < 0.0)
            phase += 1.0;
        const auto phaseF = static_cast<float>(phase);
        const FadeGains gains =
            memo != nullptr ? memoFade(*memo, phaseF) : fadeGains(fadeAt(phaseF));
        return crossfadeTaps(newestSlot(writeIndex), window, gains);
    }

    // The slot written last, as a position, for a write index.
    static double newestSlot(std::int32_t writeIndex) noexcept {
        return static_cast<double>((writeIndex - 1) & kRingMask);
    }

    // Each tap is silent at the moment its delay wraps. The fade is a gain on float audio, so it
    // is computed in single precision; the phase itself stays double for the tap delays.
    Stereo crossfadeTaps(double newest, double window, FadeGains gains) const noexcept {
        double phase2 = phase + 0.5;
        if (phase2 >= 1.0) phase2 -= 1.0;
        const Taps taps = readTapsWithin(newest - (window * phase + kShortestDelay),
                                         newest - (window * phase2 + kShortestDelay));
        return crossfade(taps, gains);
    }

    // Tap 2 at 1 - fade plus tap 1 at fade, both channels at once: all four taps times their
    // gains in one product, then lanes 0 and 1 are tap2 * (1 - fade) + tap1 * fade, the same
    // operations on the same values as one channel at a time (the sum's order is immaterial:
    // a floating-point addition commutes exactly).
    static Stereo crossfade(Taps taps, FadeGains gains) noexcept {
        const Taps weighted = taps * Taps{gains.tap1, gains.tap1, gains.tap2, gains.tap2};
        const Taps sum = weighted + __builtin_shufflevector(weighted, weighted, 2, 3, 2, 3);
        return {sum[0], sum[1]};
    }

    static float fadeAt(float phase) noexcept { return (1.0f - std::cos(kTwoPi * phase)) * 0.5f; }

    static FadeGains fadeGains(float fade) noexcept { return {fade, 1.0f - fade}; }

    static FadeGains memoFade(FadeMemo& memo, float phase) noexcept {
        // phase may round up to 1 in single precision; the mask keeps the slot inside.
        const auto i = static_cast<std::size_t>(
            static_cast<std::int32_t>(phase * static_cast<float>(FadeMemo::kSlots)) &
            (FadeMemo::kSlots - 1));
        const auto bits = std::bit_cast<std::uint32_t>(phase);
        if (memo.phaseBits[i] != bits) {
            memo.phaseBits[i] = bits;
            memo.gains[i] = fadeGains(fadeAt(phase));
        }
        return memo.gains[i];
    }

    // Both taps of both channels in one go: lanes tap1 A, tap1 B, tap2 A, tap2 B. Every lane does
    // the very operations of read(), in the same order, so the result is the same to the bit.
    Taps readTaps(double pos1, double pos2) const noexcept {
        const auto i1 = wrappedIndex(pos1);
        const auto i2 = wrappedIndex(pos2);
        const auto t1 = static_cast<float>(pos1 - static_cast<double>(i1));
        const auto t2 = static_cast<float>(pos2 - static_cast<double>(i2));
        return interpolate(i1, i2, t1, t2);
    }

    // readTaps for positions a shifter reads: a newest slot less a delay of 16 to 12016 samples
    // (a window of at most 12000), so within (-kRingLength, kRingLength). Only a negative one
    // wraps, once, and may round up to kRingLength on the way; the result is wrappedIndex's.
    Taps readTapsWithin(double pos1, double pos2) const noexcept {
        const auto i1 = indexWithin(pos1);
        const auto i2 = indexWithin(pos2);
        const auto t1 = static_cast<float>(pos1 - static_cast<double>(i1));
        const auto t2 = static_cast<float>(pos2 - static_cast<double>(i2));
        return interpolate(i1, i2, t1, t2);
    }

    static std::int32_t indexWithin(double& pos) noexcept {
        constexpr auto kLength = static_cast<double>(kRingLength);
        if (pos < 0.0) {
            pos += kLength;
            if (pos >= kLength) pos -= kLength;
        }
        return static_cast<std::int32_t>(pos);
    }

    // The four-lane Catmull-Rom of two taps at slots i1, i2 of the ring, fractions t1, t2.
    Taps interpolate(std::int32_t i1, std::int32_t i2, float t1, float t2) const noexcept {
        // Each tap's four slots lie side by side (the guard copies cover the ring's ends): two
        // loads per tap.
        const Taps lo1 = load(i1 - 1), hi1 = load(i1 + 1);
        const Taps lo2 = load(i2 - 1), hi2 = load(i2 + 1);
        const Taps y0 = __builtin_shufflevector(lo1, lo2, 0, 1, 4, 5);
        const Taps y1 = __builtin_shufflevector(lo1, lo2, 2, 3, 6, 7);
        const Taps y2 = __builtin_shufflevector(hi1, hi2, 0, 1, 4, 5);
        const Taps y3 = __builtin_shufflevector(hi1, hi2, 2, 3, 6, 7);
        const Taps t = {t1, t1, t2, t2};
        const Taps c1 = 0.5f * (y2 - y0);
        const Taps c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
        const Taps c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
        return ((c3 * t + c2) * t + c1) * t + y1;
    }

    // Slots i and i + 1, both channels, as one vector; -1 <= i <= kRingLength.
    Taps load(std::int32_t i) const noexcept {
        Taps v;
        const auto slot = static_cast<std::size_t>(i + static_cast<std::int32_t>(kGuardBefore));
        std::memcpy(&v, &ring_[slot], sizeof v);
        return v;
    }

    // Brings a position into the ring; pos becomes the wrapped value.
    static std::int32_t wrappedIndex(double& pos) noexcept {
        constexpr auto kLength = static_cast<double>(kRingLength);
        while (pos < 0.0)
            pos += kLength;
        while (pos >= kLength)
            pos -= kLength;
        return static_cast<std::int32_t>(pos);
    }

    // Catmull-Rom read of both rings at a fractional position.
    Stereo read(double pos) const noexcept {
        const auto i = wrappedIndex(pos);
        const auto t = static_cast<float>(pos - static_cast<double>(i));
        const Slot& s0 = slot(i - 1);
        const Slot& s1 = slot(i);
        const Slot& s2 = slot(i + 1);
        const Slot& s3 = slot(i + 2);
        return {catmullRom(s0.a, s1.a, s2.a, s3.a, t), catmullRom(s0.b, s1.b, s2.b, s3.b, t)};
    }

    static float catmullRom(float y0, float y1, float y2, float y3, float t) noexcept {
        const float c1 = 0.5f * (y2 - y0);
        const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
        const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
        return ((c3 * t + c2) * t + c1) * t + y1;
    }

    const Slot& slot(std::int32_t i) const noexcept {
        return ring_[static_cast<std::size_t>(i & kRingMask) + kGuardBefore];
    }

    std::int32_t writeIndex = 0; // the slot the next sample goes to
    double phase = 0.0;          // 0 <= phase < 1

private:
    // Slot i of the ring is ring_[i + kGuardBefore]; ring_[0] repeats the last slot, and the
    // kGuardAfter entries after the last slot repeat the first ones.
    static constexpr std::size_t kGuardBefore = 1;
    static constexpr std::int32_t kGuardAfter = 2;
    std::array<Slot, kGuardBefore + kRingLength + kGuardAfter> ring_{};
};

// 2^(semitones / 12) in double precision; the power of two as exp2, which is its own curve in
// the C library and about a third of the cost of the general pow.
inline double pitchRatio(float semitones) noexcept {
    return std::exp2(static_cast<double>(semitones) / 12.0);
}

} // namespace tavren
