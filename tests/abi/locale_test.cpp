// A host running with a German or French LC_NUMERIC, whose decimal separator is a comma: the
// chunk, the display texts and the labels are the very bytes the C locale gives, and a chunk
// saved there restores every parameter.
#include "dsp/params.h"
#include "tests/support/locale_switch.h"
#include "tools/host/hosted_plugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tavren::test {
namespace {

// Everything a host reads as text, for a few programs and a state of the host's own.
struct TextSnapshot {
    std::vector<std::string> chunks;
    std::vector<std::string> texts;
};

void putHostsOwnState(host::HostedPlugin& plugin) {
    plugin.dispatch(vst::effSetProgram, 0, 13);
    const float values[] = {0.333333f, 0.0625f, 0.71f, 0.499f, 0.123457f, 0.987654f};
    for (int i = 0; i < kParamCount; ++i)
        if (i != Bypass && i != DiveTrg) plugin.setParameter(i, values[i % 6]);
}

TextSnapshot takeTexts() {
    TextSnapshot snapshot;
    host::HostedPlugin plugin(host::defaultPluginPath());
    EXPECT_TRUE(plugin.loaded()) << plugin.error();
    const auto take = [&] {
        snapshot.chunks.push_back(plugin.chunk());
        for (int i = 0; i < kParamCount; ++i) {
            snapshot.texts.push_back(plugin.text(vst::effGetParamDisplay, i));
            snapshot.texts.push_back(plugin.text(vst::effGetParamLabel, i));
        }
    };
    for (const int program : {0, 2, 5, 13, 22, 29}) {
        plugin.dispatch(vst::effSetProgram, 0, program);
        take();
    }
    putHostsOwnState(plugin);
    take();
    return snapshot;
}

class LocaleTest : public ::testing::TestWithParam<CommaLocale> {
protected:
    void TearDown() override { switchToCLocale(); }
};

TEST_P(LocaleTest, ChunksAndTextsAreTheCLocalesAndAChunkRestoresEveryParameter) {
    const CommaLocale c = GetParam();
    switchToCLocale();
    const TextSnapshot reference = takeTexts();
    std::vector<float> values;
    {
        host::HostedPlugin plugin(host::defaultPluginPath());
        putHostsOwnState(plugin);
        for (int i = 0; i < kParamCount; ++i)
            values.push_back(plugin.getParameter(i));
    }

    std::string why;
    if (!switchToCommaLocale(c, why)) GTEST_SKIP() << why;

    const TextSnapshot here = takeTexts();
    EXPECT_EQ(here.chunks, reference.chunks);
    EXPECT_EQ(here.texts, reference.texts);

    // Saved and reloaded within the locale: every parameter comes back as it was set.
    host::HostedPlugin saved(host::defaultPluginPath());
    putHostsOwnState(saved);
    const std::string chunk = saved.chunk();
    host::HostedPlugin reloaded(host::defaultPluginPath());
    ASSERT_TRUE(reloaded.setChunk(chunk));
    for (int i = 0; i < kParamCount; ++i)
        EXPECT_NEAR(reloaded.getParameter(i), values[static_cast<std::size_t>(i)], 1e-6f)
            << "parameter " << i;
    EXPECT_EQ(reloaded.chunk(), chunk);
    EXPECT_EQ(chunk, reference.chunks.back());
    EXPECT_NE(chunk.find(",0.333333,"), std::string::npos) << chunk;
}

INSTANTIATE_TEST_SUITE_P(Hosts, LocaleTest, ::testing::Values(kGermanLocale, kFrenchLocale),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tavren::test
