// The engine inside the built plug-in, driven the way a host drives it: the silent-block count
// and idle flag the editor reads, the host tempo, MIDI dives and the processReplacing rules.
#include "plugin/plugin_instance.h"
#include "tools/host/hosted_plugin.h"
#include "vst_shell/vst_effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tavren {
namespace {

class HostedEngine : public ::testing::Test {
protected:
    HostedEngine() : plugin(host::defaultPluginPath()) {}

    void SetUp() override {
        ASSERT_TRUE(plugin.loaded()) << plugin.error();
        plugin.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 48000.0f);
        plugin.dispatch(vst::effMainsChanged, 0, 1);
    }

    // The instance behind the record: what the editor reads lives there.
    PluginInstance& instance() {
        return static_cast<VstEffect*>(plugin.effect()->object)->instance();
    }

    void block(float level = 0.0f, int frames = 256) {
        left.assign(static_cast<std::size_t>(frames), 0.0f);
        right.assign(static_cast<std::size_t>(frames), 0.0f);
        left[static_cast<std::size_t>(frames / 2)] = level;
        outL.assign(left.size(), 0.0f);
        outR.assign(left.size(), 0.0f);
        float* in[2] = {left.data(), right.data()};
        float* out[2] = {outL.data(), outR.data()};
        plugin.process(in, out, frames);
    }

    int silentBlocks() { return instance().activity().silentBlockCount.load(); }
    bool idle() { return instance().activity().idle.load(); }

    host::HostedPlugin plugin;
    std::vector<float> left, right, outL, outR;
};

TEST_F(HostedEngine, FortySilentBlocksMakeTheInstanceIdle) {
    // Init Clean: no dive, no sub square, and a pulse of 1e-6 leaves no tail above 1e-6.
    plugin.dispatch(vst::effSetProgram, 0, 23);
    EXPECT_TRUE(idle()); // after the sample-rate change
    block(0.000001f);    // any sample of 1e-6 or more counts as sound
    EXPECT_FALSE(idle());
    EXPECT_EQ(silentBlocks(), 0);
    for (int i = 1; i <= 39; ++i) {
        block();
        ASSERT_EQ(silentBlocks(), i);
        ASSERT_FALSE(idle());
    }
    block();
    EXPECT_TRUE(idle());
    block(0.00000099f);
    EXPECT_EQ(silentBlocks(), 41);
    EXPECT_TRUE(idle());

    // A loud hit: its tail through the DC blocker keeps the output above 1e-6 for a while.
    block(0.5f);
    EXPECT_FALSE(idle());
    int tail = 0;
    while (silentBlocks() == 0 && tail < 200) {
        block();
        ++tail;
    }
    EXPECT_GT(tail, 1);
    EXPECT_LT(tail, 200);

    plugin.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    EXPECT_TRUE(idle());
    EXPECT_EQ(silentBlocks(), 0);
}

TEST_F(HostedEngine, ARunningDiveKeepsTheInstanceBusyOnSilence) {
    plugin.dispatch(vst::effSetProgram, 0, 23);
    plugin.setParameter(DiveSpd, 1.0f); // 2.4 s
    for (int i = 0; i < 50; ++i)
        block();
    ASSERT_TRUE(idle());
    plugin.sendNoteOn(60, 100);
    for (int i = 0; i < 100; ++i) {
        block();
        ASSERT_FALSE(idle()) << "block " << i;
        ASSERT_EQ(silentBlocks(), 0);
    }
    plugin.sendNoteOn(60, 0); // velocity 0 is a note-off: no dive request
    EXPECT_EQ(instance().engine().midiDiveRequest.load(), 0);
}

TEST_F(HostedEngine, HostTempoDecidesSyncedDiveLengths) {
    plugin.dispatch(vst::effSetProgram, 0, 23);
    plugin.setParameter(DiveSyn, 0.5f);
    plugin.setParameter(DiveSpd, 0.0f); // 1/8
    struct Case {
        bool answer;
        std::int32_t flags;
        double tempo;
        double expectedBpm;
    };
    for (const Case c : {Case{true, vst::kVstTempoValid, 140.0, 140.0},
                         Case{true, vst::kVstTempoValid, 10.0, 120.0},
                         Case{true, vst::kVstTempoValid, 400.0, 120.0}, Case{true, 0, 140.0, 120.0},
                         Case{false, 0, 140.0, 120.0}}) {
        plugin.answerTime = c.answer;
        plugin.timeInfo.flags = c.flags;
        plugin.timeInfo.tempo = c.tempo;
        plugin.sendNoteOn();
        int frames = 0;
        do {
            block(0.0f, 16);
            frames += 16;
        } while (instance().engine().diveControl.diveActive && frames < 480000);
        EXPECT_NEAR(frames, 60.0 / c.expectedBpm * 0.5 * 48000.0, 16.0)
            << "tempo " << c.tempo << " flags " << c.flags << " answered " << c.answer;
    }
}

TEST_F(HostedEngine, ShieldBypassPassesInputThroughAndLeavesTheIdleCountAlone) {
    plugin.dispatch(vst::effSetProgram, 0, 5);
    block(0.5f);
    const int count = silentBlocks();
    instance().tripShield();
    for (int i = 0; i < 45; ++i)
        block(0.25f);
    EXPECT_EQ(outL, left);
    EXPECT_EQ(outR, right);
    EXPECT_EQ(silentBlocks(), count);
    EXPECT_FALSE(idle());
}

} // namespace
} // namespace tavren
