// A delay ring that keeps, for every slot, the Catmull-Rom cubic through it and its neighbours
// instead of the bare sample, both channels side by side. Every read of a tap between slots i and
// i + 1 evaluates the cubic of slot i, so the coefficients of a slot are worked out once, when
// the slot two later arrives, however many taps and voices read it afterwards. Each lane does
// the very operations of PitchShifter's read, in the same order, so a tap has the same bits.
#pragma once

#include "dsp/pitch_shifter.h"
#include "dsp/stereo.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace tavren {

class alignas(64) TapRing {
public:
    static constexpr std::int32_t kLength = PitchShifter::kRingLength;
    static constexpr std::int32_t kMask = kLength - 1;
    static constexpr std::int32_t kMostPerWrite = 32;

    using Taps = PitchShifter::Taps;

    // The cubic ((c3 t + c2) t + c1) t + y1 from slot i (t = 0) to slot i + 1 (t = 1), both
    // channels: lo holds c3 A, c3 B, c2 A, c2 B; hi holds c1 A, c1 B, y1 A, y1 B.
    struct alignas(32) Cubic {
        float lo[4];
        float hi[4];
    };

    TapRing() = default;
    TapRing(const TapRing&) = delete;
    TapRing& operator=(const TapRing&) = delete;

    // Every slot and the history to silence, the write index to 0.
    void clear() noexcept {
        cubics_.fill(Cubic{});
        history_ = {};
        writeIndex = 0;
    }

    // Writes count <= kMostPerWrite pairs, sampleAt(0) first, and returns the slot the first went
    // to. A tap may read up to two slots before the newest one written; a shifter's taps stay at
    // least kShortestDelay behind it.
    template <typename SampleAt>
    std::int32_t write(std::int32_t count, SampleAt sampleAt) noexcept {
        // The three samples before the first one, the new ones, and a silent pair that only
        // fills the unused lanes of an odd last step.
        std::array<Stereo, kMostPerWrite + 4> y;
        y[static_cast<std::size_t>(count) + 3] = Stereo{};
        y[0] = history_[0];
        y[1] = history_[1];
        y[2] = history_[2];
        for (std::int32_t k = 0; k < count; ++k)
            y[static_cast<std::size_t>(k) + 3] = sampleAt(k);
        const std::int32_t first = writeIndex;
        // Writing the sample of slot n completes the cubic of slot n - 2; two at a time, one per
        // pair of lanes.
        for (std::int32_t k = 0; k < count; k += 2) {
            const Cubics q = cubics(load(y, k), load(y, k + 1), load(y, k + 2), load(y, k + 3));
            store<0>((first + k - 2) & kMask, q);
            if (k + 1 < count) store<2>((first + k - 1) & kMask, q);
        }
        const auto last = static_cast<std::size_t>(count) + 3;
        history_ = {y[last - 3], y[last - 2], y[last - 1]};
        writeIndex = (first + count) & kMask;
        return first;
    }

    // write for a ring that no tap reads for now: only the samples are kept (with the two before
    // the first, whose cubics were still open), so the write costs a store per slot.
    // completeCubics brings the cubics back before the next read.
    template <typename SampleAt>
    std::int32_t writeSamples(std::int32_t count, SampleAt sampleAt) noexcept {
        const std::int32_t first = writeIndex;
        setSample(first - 2, history_[1]);
        setSample(first - 1, history_[2]);
        for (std::int32_t k = 0; k < count; ++k)
            setSample(first + k, sampleAt(k));
        const std::int32_t end = first + count;
        history_ = {sample(end - 3), sample(end - 2), sample(end - 1)};
        writeIndex = end & kMask;
        return first;
    }

    // After writeSamples: the cubics of the slots slots - 1 to 0 before the newest two, from their
    // samples, by the same operations as write; the next write completes the newest two.
    void completeCubics(std::int32_t slots) noexcept;

    // Both taps of both channels, lanes tap1 A, tap1 B, tap2 A, tap2 B, at positions a shifter
    // reads: the bounded wrap and the fractions of PitchShifter::readTapsWithin, and its result.
    Taps readTapsWithin(double pos1, double pos2) const noexcept {
        const auto i1 = PitchShifter::indexWithin(pos1);
        const auto i2 = PitchShifter::indexWithin(pos2);
        const auto t1 = static_cast<float>(pos1 - static_cast<double>(i1));
        const auto t2 = static_cast<float>(pos2 - static_cast<double>(i2));
        return interpolate(i1, i2, t1, t2);
    }

    Taps interpolate(std::int32_t i1, std::int32_t i2, float t1, float t2) const noexcept {
        Taps lo1, hi1, lo2, hi2;
        const Cubic& a = cubics_[static_cast<std::size_t>(i1)];
        const Cubic& b = cubics_[static_cast<std::size_t>(i2)];
        std::memcpy(&lo1, a.lo, sizeof lo1);
        std::memcpy(&hi1, a.hi, sizeof hi1);
        std::memcpy(&lo2, b.lo, sizeof lo2);
        std::memcpy(&hi2, b.hi, sizeof hi2);
        const Taps c3 = __builtin_shufflevector(lo1, lo2, 0, 1, 4, 5);
        const Taps c2 = __builtin_shufflevector(lo1, lo2, 2, 3, 6, 7);
        const Taps c1 = __builtin_shufflevector(hi1, hi2, 0, 1, 4, 5);
        const Taps y1 = __builtin_shufflevector(hi1, hi2, 2, 3, 6, 7);
        const Taps t = {t1, t1, t2, t2};
        return ((c3 * t + c2) * t + c1) * t + y1;
    }

    // The sample of a slot, once the two after it are written.
    Stereo sample(std::int32_t slot) const noexcept {
        const Cubic& c = cubics_[static_cast<std::size_t>(slot & kMask)];
        return {c.hi[2], c.hi[3]};
    }

    std::int32_t writeIndex = 0; // the slot the next sample goes to

private:
    static Taps load(const std::array<Stereo, kMostPerWrite + 4>& y, std::int32_t k) noexcept {
        Taps v;
        std::memcpy(&v, &y[static_cast<std::size_t>(k)], sizeof v);
        return v;
    }

    struct Cubics {
        Taps c3, c2, c1, y1;
    };

    // The coefficients of PitchShifter::interpolate, for the slots of y1's lanes.
    static Cubics cubics(Taps y0, Taps y1, Taps y2, Taps y3) noexcept {
        const Taps c1 = 0.5f * (y2 - y0);
        const Taps c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
        const Taps c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
        return {c3, c2, c1, y1};
    }

    // Lanes kLane and kLane + 1 of the four coefficient vectors into one slot.
    template <int kLane>
    void store(std::int32_t slot, const Cubics& q) noexcept {
        const Taps lo = __builtin_shufflevector(q.c3, q.c2, kLane, kLane + 1, kLane + 4, kLane + 5);
        const Taps hi = __builtin_shufflevector(q.c1, q.y1, kLane, kLane + 1, kLane + 4, kLane + 5);
        Cubic& c = cubics_[static_cast<std::size_t>(slot)];
        std::memcpy(c.lo, &lo, sizeof lo);
        std::memcpy(c.hi, &hi, sizeof hi);
    }

    void setSample(std::int32_t slot, const Stereo& x) noexcept {
        Cubic& c = cubics_[static_cast<std::size_t>(slot & kMask)];
        c.hi[2] = x[0];
        c.hi[3] = x[1];
    }

    // The samples of slots j and j + 1 as lanes A, B, A, B.
    Taps samplePair(std::int32_t j) const noexcept {
        const Stereo a = sample(j), b = sample(j + 1);
        return Taps{a[0], a[1], b[0], b[1]};
    }

    std::array<Cubic, kLength> cubics_{};
    std::array<Stereo, 3> history_{}; // the last three samples written, oldest first
};

} // namespace tavren
