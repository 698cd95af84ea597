/*
 * Checks the record that the plug-in's entry point returns: its fixed fields, its starting
 * parameter values, how its parameter and process entries treat odd arguments, and what is left
 * after it is closed. Most tests go through the fixture's wrapper, which collects the plug-in's
 * calls to the host in its requests list. The close test and the test without a host call the
 * record's function pointers directly. effClose ends an instance: its object pointer becomes null,
 * while the record can still be called and gives neutral answers.
 */
#include "tests/abi/plugin_fixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace tavren::test {
namespace {

using RecordTest = LoadedPlugin;

TEST_F(RecordTest, FreshRecordCarriesTheIdentityHostsCheck) {
    const vst::AEffect& e = *effect();
    EXPECT_EQ(e.magic, 0x56737450);
    EXPECT_EQ(e.numPrograms, 30);
    EXPECT_EQ(e.numParams, 26);
    EXPECT_EQ(e.numInputs, 2);
    EXPECT_EQ(e.numOutputs, 2);
    // Compared as a whole, so an extra flag bit fails just as a missing one does.
    EXPECT_EQ(e.flags, 0x31);
    EXPECT_EQ(e.uniqueID, 0x54764772); // 'TvGr'
    EXPECT_EQ(e.version, 1000);
    EXPECT_NE(e.object, nullptr);
    EXPECT_EQ(e.user, nullptr);
    ASSERT_NE(e.processReplacing, nullptr);
    EXPECT_EQ(e.process, e.processReplacing) << "the old entry is the replacing one";
    EXPECT_EQ(e.processDoubleReplacing, nullptr) << "there is no double-precision entry";
    EXPECT_EQ(e.resvd1, 0);
    EXPECT_EQ(e.resvd2, 0);
    EXPECT_EQ(e.initialDelay, 0);
    EXPECT_EQ(e.realQualities, 0);
    EXPECT_EQ(e.offQualities, 0);
    EXPECT_EQ(e.ioRatio, 0.0f);
    // Sized from the field itself, so the comparison covers all of it.
    const char zeros[sizeof(e.future)] = {};
    EXPECT_EQ(std::memcmp(e.future, zeros, sizeof(zeros)), 0);
}

TEST_F(RecordTest, MainIsTheSameEntryPoint) {
    host::HostedPlugin viaMain(host::defaultPluginPath(), "main");
    ASSERT_TRUE(viaMain.loaded()) << viaMain.error();
    // Both instances are alive at this point, so different addresses mean separate records and not
    // a reused one.
    EXPECT_EQ(viaMain.effect()->uniqueID, effect()->uniqueID);
    EXPECT_NE(viaMain.effect(), effect()) << "each call makes its own instance";
}

TEST_F(RecordTest, ParametersStartAtProgramZero) {
    // The decimals are rounded to six places, hence the tolerance of 1e-6 and not an exact
    // comparison.
    const float expected[26] = {0.68f, 1.0f / 3.0f, 0.25f, 0.58f, 0.530261f,   0.339838f, 0.14f,
                                0.15f, 0.5f,        0.0f,  0.0f,  1.0f / 6.0f, 0.563705f, 0.0f,
                                0.35f, 0.85f,       0.48f, 0.18f, 0.15f,       0.887955f, 0.36f,
                                0.0f,  0.65f,       1.0f,  0.6f,  0.0f};
    for (int i = 0; i < 26; ++i)
        EXPECT_NEAR(plugin->getParameter(i), expected[i], 1e-6) << i;
}

TEST_F(RecordTest, ParameterStoresClampAndIgnoreBadIndices) {
    struct Case {
        int index;
        float value;
        float stored;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Finite values are clamped to the nearer end, so 1.7 becomes 1 and -3 becomes 0. Values that
    // are not finite all become 0, so plus infinity does not end up at 1.
    const Case cases[] = {
        {0, 1.7f, 1.0f}, {0, -3.0f, 0.0f},  {3, std::nanf(""), 0.0f}, {4, inf, 0.0f},
        {5, -inf, 0.0f}, {6, 0.25f, 0.25f}, {25, 0.5f, 0.5f},         {7, -0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        plugin->setParameter(c.index, c.value);
        const float got = plugin->getParameter(c.index);
        EXPECT_EQ(got, c.stored) << "index " << c.index << " value " << c.value;
        // The comparison above takes -0 and +0 as equal, so the sign is checked apart.
        EXPECT_FALSE(std::signbit(got)) << "a stored zero is +0";
    }

    // Taken after the valid stores, so the comparison below shows only what the bad indices do.
    std::vector<float> before(26);
    for (int i = 0; i < 26; ++i)
        before[static_cast<std::size_t>(i)] = plugin->getParameter(i);
    // 26 is the first index past the end. A bad index reads as 0, even right after 0.5 was stored
    // to it.
    for (int bad : {26, -1, 1000, std::numeric_limits<int>::min()}) {
        plugin->setParameter(bad, 0.5f);
        EXPECT_EQ(plugin->getParameter(bad), 0.0f) << bad;
    }
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(plugin->getParameter(i), before[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(plugin->requests.empty()) << "the host's own stores are never echoed back";
}

TEST_F(RecordTest, ProcessWithNothingToWriteTouchesNothing) {
    const float sentinel = 12345.0f;
    // The input is not zero and the outputs hold a value no block would leave there, so a single
    // written frame shows.
    std::vector<float> left(64, sentinel), right(64, sentinel), in(64, 0.5f);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {left.data(), right.data()};
    // A null left output alone rules the block out, even though the right one could be written.
    float* noLeft[2] = {nullptr, right.data()};

    plugin->process(inputs, outputs, 0);
    plugin->process(inputs, outputs, -5);
    plugin->process(inputs, nullptr, 64);
    plugin->process(inputs, noLeft, 64);
    for (std::size_t i = 0; i < 64; ++i) {
        EXPECT_EQ(left[i], sentinel);
        EXPECT_EQ(right[i], sentinel);
    }
    EXPECT_TRUE(plugin->requests.empty()) << "no tempo request for a block that is not run";
}

TEST_F(RecordTest, ProcessAsksTheHostForTheTempoOncePerBlock) {
    std::vector<float> left(32), right(32), in(32, 0.1f);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {left.data(), right.data()};
    plugin->process(inputs, outputs, 32);
    plugin->process(inputs, outputs, 32);
    // One request for each of the two 32-frame blocks, so the tempo is not asked for per sample.
    ASSERT_EQ(plugin->requests.size(), 2u);
    for (const host::HostRequest& r : plugin->requests) {
        EXPECT_EQ(r.opcode, vst::audioMasterGetTime);
        // The value of this request is the mask of time fields the plug-in wants; tempo is the
        // only one.
        EXPECT_EQ(r.value, vst::kVstTempoValid);
    }
}

TEST_F(RecordTest, NullInputsGiveSilence) {
    // Filled with 7 so that the zeros must have been written and were not there before.
    std::vector<float> left(16, 7.0f), right(16, 7.0f);
    float* outputs[2] = {left.data(), right.data()};
    plugin->process(nullptr, outputs, 16);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(left[i], 0.0f);
        EXPECT_EQ(right[i], 0.0f);
    }
}

TEST_F(RecordTest, ClosedRecordStaysAndAnswersNeutrally) {
    // Fetched before closing, because the rest of the test works on the record through this
    // pointer.
    vst::AEffect* e = effect();
    EXPECT_EQ(plugin->dispatch(vst::effClose), 1);
    EXPECT_EQ(e->object, nullptr);
    EXPECT_EQ(e->user, nullptr);
    EXPECT_EQ(e->magic, 0x56737450) << "the record itself outlives the instance";
    char name[64] = "unchanged";
    EXPECT_EQ(e->dispatcher(e, vst::effGetEffectName, 0, 0, name, 0.0f), 0);
    EXPECT_STREQ(name, "unchanged");
    // Opening again does not bring a closed instance back.
    EXPECT_EQ(e->dispatcher(e, vst::effOpen, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(e->getParameter(e, 0), 0.0f);
    e->setParameter(e, 0, 0.5f);
    std::vector<float> out(8, 3.0f);
    float* outputs[2] = {out.data(), out.data()};
    // Null inputs make a live instance write silence; a closed one leaves the outputs as they
    // were.
    e->processReplacing(e, nullptr, outputs, 8);
    EXPECT_EQ(out[0], 3.0f);
}

TEST(RecordWithoutHost, WorksWithANullHostCallback) {
    // The probe only supplies the address of the entry point, and stays in scope until the second
    // instance is closed.
    host::HostedPlugin probe(host::defaultPluginPath());
    ASSERT_TRUE(probe.loaded()) << probe.error();
    // A second instance created with no callback at all: the entry neither checks nor calls it.
    auto entry = reinterpret_cast<VstPluginMainProc>(probe.entryPoint());
    ASSERT_NE(entry, nullptr);
    vst::AEffect* e = entry(nullptr);
    ASSERT_NE(e, nullptr);
    std::vector<float> left(32), right(32), in(32, 0.25f);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {left.data(), right.data()};
    e->processReplacing(e, inputs, outputs, 32); // tempo falls back to 120 without a host
    for (float v : left)
        EXPECT_TRUE(std::isfinite(v));
    // No wrapper owns this instance, so the test closes it itself.
    EXPECT_EQ(e->dispatcher(e, vst::effClose, 0, 0, nullptr, 0.0f), 1);
}

} // namespace
} // namespace tavren::test
