// The library as each system's hosts find and load it: the file next to the test program (or the
// one TAVREN_PLUGIN names), both exported names, and the floating-point control word around a
// block. Built and run for Linux and for Windows alike.
#include "dsp/params.h"
#include "platform/paths.h"
#include "tools/host/hosted_plugin.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cmath>
#include <string>
#include <vector>

namespace tavren::test {
namespace {

TEST(PluginFile, CarriesTheSystemsSuffixAndLoadsByBothNames) {
    const std::string path = host::defaultPluginPath();
    const std::string suffix = platform::kLibrarySuffix;
    ASSERT_GE(path.size(), suffix.size());
    EXPECT_EQ(path.substr(path.size() - suffix.size()), suffix) << path;
    EXPECT_TRUE(platform::pathExists(path)) << path;
    for (const char* entry : {"VSTPluginMain", "main"}) {
        host::HostedPlugin plugin(path, entry);
        ASSERT_TRUE(plugin.loaded()) << entry << ": " << plugin.error();
        EXPECT_EQ(plugin.effect()->uniqueID, 0x54764772) << entry;
        EXPECT_EQ(plugin.text(vst::effGetEffectName), "TavrenGrind") << entry;
    }
}

TEST(PluginFile, AMissingEntryIsReportedNotCalled) {
    host::HostedPlugin plugin(host::defaultPluginPath(), "VSTPluginMain2");
    EXPECT_FALSE(plugin.loaded());
    EXPECT_NE(plugin.error().find("VSTPluginMain2"), std::string::npos) << plugin.error();
}

TEST(PluginFile, AFirstConversationGoesThrough) {
    host::HostedPlugin plugin(host::defaultPluginPath());
    ASSERT_TRUE(plugin.loaded()) << plugin.error();
    const vst::AEffect& e = *plugin.effect();
    EXPECT_EQ(e.magic, 0x56737450);
    EXPECT_EQ(e.flags, 0x31);
    EXPECT_EQ(e.numParams, 26);
    EXPECT_EQ(e.numPrograms, 30);
    EXPECT_EQ(plugin.text(vst::effGetParamLabel, Output), "dB");
    EXPECT_EQ(plugin.chunk().rfind("TAVRENGRIND_V1:0:", 0), 0u);

    std::vector<float> in(256), left(256, 9.0f), right(256, 9.0f);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {left.data(), right.data()};
    plugin.process(inputs, outputs, 256);
    float peak = 0.0f;
    for (std::size_t i = 0; i < left.size(); ++i) {
        ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << i;
        EXPECT_LE(std::fabs(left[i]), 1.5f);
        peak = std::fmax(peak, std::fabs(left[i]));
    }
    EXPECT_GT(peak, 0.0f) << "a block of signal came back silent";
}

// The host hears from the plug-in inside the block (the tempo request), so a host callback can
// look at the control word the engine runs with.
unsigned csrDuringBlock = 0;
int tempoRequests = 0;

vst::intptr controlWordProbe(vst::AEffect*, std::int32_t opcode, std::int32_t, vst::intptr, void*,
                             float) {
    if (opcode == vst::audioMasterGetTime) {
        csrDuringBlock = _mm_getcsr();
        ++tempoRequests;
    }
    return 0;
}

TEST(ControlWord, FlushToZeroInsideTheBlockAndTheHostsWordAfter) {
    host::HostedPlugin probe(host::defaultPluginPath());
    ASSERT_TRUE(probe.loaded()) << probe.error();
    auto entry = reinterpret_cast<VstPluginMainProc>(probe.entryPoint());
    vst::AEffect* e = entry(&controlWordProbe);
    ASSERT_NE(e, nullptr);

    constexpr unsigned kFlushToZero = 0x8000, kDenormalsAreZero = 0x0040;
    const unsigned hostWord = _mm_getcsr();
    ASSERT_EQ(hostWord & (kFlushToZero | kDenormalsAreZero), 0u)
        << "the host starts without either";

    std::vector<float> in(64, 1e-39f), left(64), right(64); // 1e-39 is denormal as a float
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {left.data(), right.data()};
    e->processReplacing(e, inputs, outputs, 64);

    ASSERT_EQ(tempoRequests, 1);
    EXPECT_EQ(csrDuringBlock & kFlushToZero, kFlushToZero);
    EXPECT_EQ(csrDuringBlock & kDenormalsAreZero, kDenormalsAreZero);
    EXPECT_EQ(_mm_getcsr(), hostWord) << "the host gets its own control word back";
    for (float v : left)
        EXPECT_TRUE(std::isfinite(v));
    e->dispatcher(e, vst::effClose, 0, 0, nullptr, 0.0f);
}

} // namespace
} // namespace tavren::test
