// What the audio path leaves behind for the editor: the scope rings, the block peaks and the
// values behind the read-outs. One writer (the audio thread), readers on the editor thread; every
// field is a whole 32-bit value or a byte, so relaxed atomics give the same plain stores and loads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace tavren {

struct AnalysisFeed {
    static constexpr int kScopeLength = 512;

    // [audio-thread writes, editor reads]
    std::array<std::atomic<float>, kScopeLength> scopePre{};
    std::array<std::atomic<float>, kScopeLength> scopePost{};
    std::atomic<std::int32_t> scopeWriteIndex{0};
    std::atomic<float> peakInL{0.0f};
    std::atomic<float> peakInR{0.0f};
    std::atomic<float> peakOutL{0.0f};
    std::atomic<float> peakOutR{0.0f};
    std::atomic<float> diveDepthShown{0.0f};
    std::atomic<float> diveShiftShown{0.0f};
    std::atomic<float> effectiveRateShown{44100.0f};
    std::atomic<float> quantBitsShown{16.0f};
    std::atomic<std::uint8_t> gateOpenShown{1};

    // [audio-thread only] sample counter of the scope decimation; runs across blocks.
    std::int32_t scopeDecimation = 0;
};

// One scope entry per four samples of continuous audio; the counter runs across blocks.
constexpr std::int32_t kScopeDecimation = 4;

inline void writeScopeEntry(AnalysisFeed& feed, float preMono, float postMono) noexcept {
    const std::int32_t index = feed.scopeWriteIndex.load(std::memory_order_relaxed);
    const auto slot = static_cast<std::size_t>(index);
    feed.scopePre[slot].store(preMono, std::memory_order_relaxed);
    feed.scopePost[slot].store(postMono, std::memory_order_relaxed);
    feed.scopeWriteIndex.store((index + 1) % AnalysisFeed::kScopeLength, std::memory_order_relaxed);
}

// The scope entries of a run of frames: every fourth frame from the one at which the counter
// comes round, the same entries a per-frame count would make. frameMonos(i) gives the
// pre and post mono values of frame i; only the frames that make an entry are asked.
template <typename FrameMonos>
inline void pushScopeFrames(AnalysisFeed& feed, std::int32_t frames,
                            FrameMonos frameMonos) noexcept {
    for (std::int32_t i = kScopeDecimation - 1 - feed.scopeDecimation; i < frames;
         i += kScopeDecimation) {
        const auto [preMono, postMono] = frameMonos(i);
        writeScopeEntry(feed, preMono, postMono);
    }
    feed.scopeDecimation = (feed.scopeDecimation + frames) % kScopeDecimation;
}

} // namespace tavren
