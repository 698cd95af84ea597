// Sample-rate changes and resets sent while the audio thread is processing, as hosts that do not
// suspend first send them: the audio stays sound, and a change counts from the next block.
#include "dsp/params.h"
#include "tools/host/hosted_plugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tavren::test {
namespace {

constexpr int kBlockFrames = 96;
constexpr int kHistoryBlocks = 240;
constexpr int kHeavyProgram = 0; // drive, crush, dive rings and sub octaves all in use

std::unique_ptr<host::HostedPlugin> loadPlugin(float rate) {
    auto plugin = std::make_unique<host::HostedPlugin>(host::defaultPluginPath());
    EXPECT_TRUE(plugin->loaded()) << plugin->error();
    plugin->dispatch(vst::effSetProgram, 0, kHeavyProgram);
    // No jitter: its noise runs on across a reset, and these cases compare outputs exactly.
    plugin->setParameter(Jitter, 0.0f);
    plugin->dispatch(vst::effSetSampleRate, 0, 0, nullptr, rate);
    plugin->dispatch(vst::effMainsChanged, 0, 1);
    return plugin;
}

// A loud input that keeps every stage busy: a low tone under a fast one.
void fillBlock(int block, std::vector<float>& left, std::vector<float>& right) {
    for (int n = 0; n < kBlockFrames; ++n) {
        const auto t = static_cast<float>(block * kBlockFrames + n);
        const float x = 0.6f * std::sin(0.013f * t) + 0.35f * std::sin(0.21f * t);
        left[static_cast<std::size_t>(n)] = x;
        right[static_cast<std::size_t>(n)] = 0.9f * x;
    }
}

std::vector<float> processBlock(host::HostedPlugin& plugin, int block) {
    std::vector<float> left(kBlockFrames), right(kBlockFrames), outL(kBlockFrames),
        outR(kBlockFrames);
    fillBlock(block, left, right);
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outL.data(), outR.data()};
    plugin.process(in, out, kBlockFrames);
    outL.insert(outL.end(), outR.begin(), outR.end());
    return outL;
}

float largestDifference(const std::vector<float>& a, const std::vector<float>& b) {
    float largest = 0.0f;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        largest = std::fmax(largest, std::fabs(a[i] - b[i]));
    return largest;
}

// Blocks of the loud input, or of silence, from the first block on.
void playHistory(host::HostedPlugin& plugin, bool loud) {
    for (int block = 0; block < kHistoryBlocks; ++block) {
        if (loud) {
            processBlock(plugin, block);
        } else {
            std::vector<float> silence(kBlockFrames), outL(kBlockFrames), outR(kBlockFrames);
            float* in[2] = {silence.data(), silence.data()};
            float* out[2] = {outL.data(), outR.data()};
            plugin.process(in, out, kBlockFrames);
        }
    }
}

void cycleMains(host::HostedPlugin& plugin) {
    plugin.dispatch(vst::effMainsChanged, 0, 0);
    plugin.dispatch(vst::effMainsChanged, 0, 1);
}

// A change sent between blocks is what the next block starts from. The instance that changed
// after loud audio gives the same next block as one that ran at the new rate and was reset after
// silence (the audio state is gone either way; the parameter smoothers, which a reset leaves,
// have long settled), and not what the old rate gives.
TEST(EngineRequests, ANewRateOrAResetTakesEffectFromTheNextBlock) {
    struct Case {
        const char* name;
        float before;
        float after;
        bool mainsCycle; // effMainsChanged off and on instead of a rate change
    };
    const Case cases[] = {
        {"44.1 to 48 kHz", 44100.0f, 48000.0f, false},
        {"96 to 22.05 kHz", 96000.0f, 22050.0f, false},
        {"reset at 48 kHz", 48000.0f, 48000.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto changed = loadPlugin(c.before);
        playHistory(*changed, true);
        if (c.mainsCycle)
            cycleMains(*changed);
        else
            changed->dispatch(vst::effSetSampleRate, 0, 0, nullptr, c.after);
        auto fresh = loadPlugin(c.after);
        playHistory(*fresh, false);
        cycleMains(*fresh);
        auto unchanged = loadPlugin(c.before);
        playHistory(*unchanged, true);
        const std::vector<float> got = processBlock(*changed, kHistoryBlocks);
        // The smoothers settle towards their targets without ever landing exactly, so the two
        // agree closely rather than bit for bit; the old rate is far off.
        EXPECT_LT(largestDifference(got, processBlock(*fresh, kHistoryBlocks)), 2e-3f);
        EXPECT_GT(largestDifference(got, processBlock(*unchanged, kHistoryBlocks)), 0.05f);
    }
}

// The hammering thread sends rates and resets as fast as it can while blocks run; the audio
// thread's blocks stay finite and within the output's reach, and nothing reads or writes outside
// the engine's rings (the sanitizer builds run this too).
TEST(EngineRequests, RatesAndResetsHammeredDuringProcessingLeaveTheAudioSound) {
    for (const int instances : {1, 2}) {
        SCOPED_TRACE(std::to_string(instances) + " instances");
        std::vector<std::unique_ptr<host::HostedPlugin>> plugins;
        for (int i = 0; i < instances; ++i)
            plugins.push_back(loadPlugin(44100.0f));
        std::atomic<bool> audioDone{false};
        std::atomic<int> requestsSent{0};
        std::thread hammer([&] {
            const float rates[] = {48000.0f, 8000.0f, 192000.0f, 22050.0f, 44100.0f, 384000.0f};
            for (int i = 0; !audioDone.load(); ++i) {
                host::HostedPlugin& plugin = *plugins[static_cast<std::size_t>(i) % plugins.size()];
                if (i % 3 == 2) {
                    plugin.dispatch(vst::effMainsChanged, 0, 0);
                    plugin.dispatch(vst::effMainsChanged, 0, 1);
                } else {
                    plugin.dispatch(vst::effSetSampleRate, 0, 0, nullptr, rates[i % 6]);
                }
                requestsSent.fetch_add(1);
                std::this_thread::yield();
            }
        });
        float largest = 0.0f;
        bool finite = true;
        // Runs until both sides have had their turn many times over, however the two threads are
        // scheduled, and gives up after a bounded number of blocks.
        int block = 0;
        for (; block < 20000 && (block < 300 || requestsSent.load() < 300); ++block)
            for (auto& plugin : plugins)
                for (const float x : processBlock(*plugin, block)) {
                    finite = finite && std::isfinite(x);
                    largest = std::fmax(largest, std::fabs(x));
                }
        audioDone.store(true);
        hammer.join();
        EXPECT_TRUE(finite);
        EXPECT_LE(largest, 1.5f);
        EXPECT_GT(largest, 0.01f) << "the engine kept producing audio";
        EXPECT_GE(requestsSent.load(), 1);
    }
}

} // namespace
} // namespace tavren::test
