// The format-neutral instance and what it tells its host through the host link a shell gives it:
// the editor's gestures and automation, the editor's size, and the tempo, asked only when the
// engine runs.
#include "plugin/plugin_instance.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavren {
namespace {

// A shell's side of the link that writes down every call.
struct RecordingShell {
    std::vector<std::string> calls;
    // Zero plays the part of a host that has no tempo to give.
    double tempoAnswer = 0.0;
    int tempoAsked = 0;

    static RecordingShell& of(void* context) { return *static_cast<RecordingShell*>(context); }
    // The lambdas capture nothing and find their recorder through the context pointer, so the
    // shell must neither move nor die before the instance that holds the link. The tests declare
    // the shell first for that reason.
    HostLink link() {
        return {
            .context = this,
            .automate =
                [](void* c, int index, float value) {
                    // to_string writes a float with six decimals, so 0.25 is recorded as
                    // "0.250000"; the expected texts below rely on that.
                    of(c).calls.push_back("automate " + std::to_string(index) + " " +
                                          std::to_string(value));
                },
            .beginEdit = [](void* c,
                            int index) { of(c).calls.push_back("begin " + std::to_string(index)); },
            .endEdit = [](void* c,
                          int index) { of(c).calls.push_back("end " + std::to_string(index)); },
            .resizeEditor =
                [](void* c, int width, int height) {
                    of(c).calls.push_back("resize " + std::to_string(width) + "x" +
                                          std::to_string(height));
                },
            .tempoBpm =
                [](void* c) {
                    ++of(c).tempoAsked;
                    return of(c).tempoAnswer;
                }};
    }
};

TEST(HostLink, EditorGesturesReachTheHostInOrder) {
    // Has to precede the instance: a session file in the real per-user folder would make
    // sessionAvailable() true from the start.
    test::ConfigHome home;
    RecordingShell shell;
    PluginInstance instance(shell.link());
    EditorHost& editor = instance.editorHost();
    editor.beginEdit(Drive);
    editor.setEdit(Drive, 0.25f);
    // Beyond the 0 to 1 range on purpose: the host must hear the clamped 1.0, not 1.5.
    editor.setEdit(Drive, 1.5f);
    EXPECT_FALSE(instance.sessionAvailable());
    editor.endEdit(Drive);
    const std::string drive = std::to_string(Drive);
    EXPECT_EQ(shell.calls,
              (std::vector<std::string>{"begin " + drive, "automate " + drive + " 0.250000",
                                        "automate " + drive + " 1.000000", "end " + drive}));
    EXPECT_TRUE(instance.sessionAvailable()) << "the end of a gesture keeps the state";

    shell.calls.clear();
    editor.requestEditorSize(912, 544);
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"resize 912x544"}));
    EXPECT_EQ(editor.editorSize().width, 912);
    EXPECT_EQ(editor.editorSize().height, 544);

    shell.calls.clear();
    editor.announceParameters();
    // Fatal on a mismatch, because the loop below indexes one call for each parameter.
    ASSERT_EQ(shell.calls.size(), static_cast<std::size_t>(kParamCount));
    // rfind with position 0 matches at the start only. The space after the index keeps parameter 1
    // from matching a call for parameter 10.
    for (int i = 0; i < kParamCount; ++i)
        EXPECT_EQ(shell.calls[static_cast<std::size_t>(i)].rfind(
                      "automate " + std::to_string(i) + " ", 0),
                  0u)
            << shell.calls[static_cast<std::size_t>(i)];
    EXPECT_EQ(shell.tempoAsked, 0) << "nothing above plays audio";
}

TEST(HostLink, TheTempoIsAskedOnlyWhenTheEngineRuns) {
    struct Case {
        const char* what;
        bool tripped;
        bool outputs;
        std::int32_t frames;
        int asked;
    };
    // The first row is a block that runs; each later row changes one condition of it, so a failure
    // points at that condition.
    const Case cases[] = {
        {"a block", false, true, 64, 1},
        {"the shield holds", true, true, 64, 0},
        {"no outputs", false, false, 64, 0},
        {"no frames", false, true, 0, 0},
    };
    for (const Case& c : cases) {
        // Everything is built anew for each case, since a tripped shield or a count of tempo
        // questions would carry over into the next one.
        test::ConfigHome home;
        RecordingShell shell;
        PluginInstance instance(shell.link());
        if (c.tripped) instance.tripShield();
        std::vector<float> left(64, 0.25f), right(64, -0.25f);
        float* channels[2] = {left.data(), right.data()};
        instance.process(channels, c.outputs ? channels : nullptr, c.frames);
        EXPECT_EQ(shell.tempoAsked, c.asked) << c.what;
        EXPECT_TRUE(shell.calls.empty()) << c.what;
    }
}

// A dive in tempo (SYNC) through program 2, at the tempo a link answers.
std::vector<float> syncedDive(const HostLink& link) {
    // A new instance for each render starts from the same state, which lets the callers compare
    // whole outputs for exact equality.
    PluginInstance instance(link);
    instance.setProgram(2);
    instance.setSampleRate(48000.0f);
    instance.engine().requestMidiDive();
    std::vector<float> out;
    std::vector<float> left(256), right(256);
    float phase = 0.0f;
    // 40 blocks of 256 samples make 10240, about 0.21 s at 48 kHz.
    for (int block = 0; block < 40; ++block) {
        for (std::size_t n = 0; n < left.size(); ++n) {
            // A 110 Hz sawtooth between about -0.8 and 0.8. The phase lives outside the block
            // loop, so the wave runs on unbroken from one block to the next.
            phase = phase >= 1.0f ? phase - 1.0f : phase + 110.0f / 48000.0f;
            left[n] = right[n] = 0.8f * (2.0f * phase - 1.0f);
        }
        float* channels[2] = {left.data(), right.data()};
        instance.process(channels, channels, static_cast<std::int32_t>(left.size()));
        // Processing is in place, so left now holds the output; the channels were fed the same
        // signal and one is enough to compare.
        out.insert(out.end(), left.begin(), left.end());
    }
    return out;
}

TEST(HostLink, ATempoOutsideTheRangeOrNonePlaysTheDefault) {
    test::ConfigHome home;
    RecordingShell at120, at140, none, tooSlow, tooFast;
    at120.tempoAnswer = 120.0;
    at140.tempoAnswer = 140.0;
    tooSlow.tempoAnswer = 19.9;
    tooFast.tempoAnswer = 350.1;
    // Renders equal to this one show that the fallback tempo is 120.
    const std::vector<float> reference = syncedDive(at120.link());
    EXPECT_EQ(syncedDive(HostLink{}), reference) << "no tempo function at all";
    EXPECT_EQ(syncedDive(none.link()), reference) << "a host with no tempo";
    EXPECT_EQ(syncedDive(tooSlow.link()), reference);
    EXPECT_EQ(syncedDive(tooFast.link()), reference);
    // Without this check the equalities above would also hold for an engine that ignored the tempo
    // altogether.
    EXPECT_NE(syncedDive(at140.link()), reference) << "the dive must follow the host's tempo";
}

} // namespace
} // namespace tavren
