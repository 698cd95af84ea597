/*
 * Drives real plug-in instances the way a host does and checks what comes out: stored parameters,
 * calls to the host, engine state and the crash vault's file. InstanceTest goes through the VST
 * record's dispatcher and reaches behind it to the PluginInstance for state a host cannot see,
 * while the SessionAvailability tests build a PluginInstance directly. The vault's path follows
 * the per-user folder, so that folder is redirected before an instance is constructed. Calls to
 * the host collect in one global list, which has to be cleared before they are counted.
 */
#include "plugin/plugin_instance.h"
#include "shield/crash_vault.h"
#include "tests/support/locale_switch.h"
#include "tests/support/temp_folder.h"
#include "vst_shell/effect_record.h"
#include "vst_shell/vst_effect.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace tavren {
namespace {

struct Request {
    std::int32_t opcode;
    std::int32_t index;
    float opt;
};
// Global because the host callback is a plain function that receives no pointer to the test.
std::vector<Request> hostRequests;

// Records the request and answers 0 to each opcode.
vst::intptr recordingHost(vst::AEffect*, std::int32_t opcode, std::int32_t index, vst::intptr,
                          void*, float opt) {
    hostRequests.push_back({opcode, index, opt});
    return 0;
}

// A real instance in this process behind its VST 2.4 shell, created and closed the way a host
// does it.
class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostRequests.clear();
        // Only the record is kept, and nothing here deletes the shell: its life ends with effClose
        // in TearDown, after which neither effect nor instance may be used.
        effect = (new VstEffect(&recordingHost))->record();
        instance = &liveEffect(effect)->instance();
    }
    void TearDown() override { effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f); }

    vst::intptr dispatch(std::int32_t opcode, std::int32_t index = 0, vst::intptr value = 0,
                         void* ptr = nullptr, float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    float param(int index) const { return effect->getParameter(effect, index); }
    // Empty when the vault has no file yet, since readFile does not tell a missing file from an
    // empty one.
    std::string vaultText() const {
        return test::readFile(shield::vaultSessionPath("TavrenGrind"));
    }

    // Arms the value entry on a parameter as a click on its knob does, then types the text and
    // Return through the host's key path.
    vst::intptr typeValue(int index, const std::string& text) {
        instance->editor().state.valueEntry.arm(index);
        // A typed character travels in the index argument with a value of 0, whereas Return
        // travels as a virtual key in the value argument. The result is the answer to Return
        // alone.
        for (char c : text)
            dispatch(vst::effEditKeyDown, c, 0);
        return dispatch(vst::effEditKeyDown, 0, vst::VKEY_RETURN);
    }

    // As a fixture member it is constructed before SetUp makes the instance and destroyed after
    // TearDown closes it, so the vault stays in the test's folder throughout.
    test::ConfigHome home;
    PluginInstance* instance = nullptr;
    vst::AEffect* effect = nullptr;
};

TEST_F(InstanceTest, TypedValuesCommitInDisplayUnits) {
    struct Case {
        int index;
        const char* text;
        float expected;
    };
    // Expected values are the normalised 0 to 1 ones. DiveSt spans 36 units from -24, so "-12.5"
    // gives 11.5 / 36, about 0.319. Rate and Bits run backwards: 44100 Hz is 0.0 and one bit is
    // 1.0, so a smaller typed number stores a larger value.
    const Case cases[] = {
        {DiveSt, "-12.5", (-12.5f + 24.0f) / 36.0f},
        {Rate, "6800", 0.339838f},
        {Rate, "50000", 0.0f}, // clamped to 44100 Hz
        {Rate, "44100", 0.0f},
        {Gate, "0", 0.0f},    // OFF
        {Gate, "-71", 0.02f}, // the lowest threshold that is not OFF
        {Gate, "-80", 0.0f},
        {Gate, "5", 1.0f},
        {Drive, "120", 1.0f},
        {Drive, "-5", 0.0f},
        {Drive, "42", 0.42f},
        {PreTone, "-50", 0.25f},
        {Bits, "6.5", 0.530261f},
        {Bits, "0", 1.0f}, // below one bit clamps to one bit
        {Output, "-3", 0.5f},
        {DiveSpd, "1400", 0.853886f},
        {CutHz, "60", 0.0f},
        {Mix, "+50", 0.5f},
        {Reso, "0.", 0.0f},
    };
    for (const Case& c : cases) {
        hostRequests.clear();
        EXPECT_EQ(typeValue(c.index, c.text), 1) << c.text;
        EXPECT_NEAR(param(c.index), c.expected, 1e-6) << "typed " << c.text << " on " << c.index;
        // The comparison above accepts -0.0 as 0.0, so the sign needs a check of its own.
        EXPECT_FALSE(std::signbit(param(c.index))) << "typed " << c.text << " stored -0";
        // Fatal, because the next lines read the first request; exactly one also rules out a
        // commit that notifies the host twice.
        ASSERT_EQ(hostRequests.size(), 1u) << c.text;
        EXPECT_EQ(hostRequests[0].opcode, vst::audioMasterAutomate);
        EXPECT_EQ(hostRequests[0].index, c.index);
        EXPECT_EQ(hostRequests[0].opt, param(c.index));
        EXPECT_EQ(vaultText(), instance->buildChunk()) << "a commit writes the crash vault";
        EXPECT_TRUE(instance->sessionAvailable());
        EXPECT_TRUE(instance->editor().state.valueEntry.text.empty());
        EXPECT_TRUE(instance->editor().state.valueEntry.armed())
            << "the knob stays armed after a commit";
    }
}

TEST_F(InstanceTest, UnusableTextsEndTheEntryAndChangeNothing) {
    // A lone sign holds no number, and the empty text means Return pressed on an armed knob with
    // nothing typed.
    for (const char* text : {"-", "+", ""}) {
        const float before = param(Drive);
        hostRequests.clear();
        instance->editor().state.valueEntry.arm(Drive);
        for (const char* p = text; *p != '\0'; ++p)
            dispatch(vst::effEditKeyDown, *p, 0);
        const vst::intptr used = dispatch(vst::effEditKeyDown, 0, vst::VKEY_RETURN);
        // With text pending, Return is used up by the entry even though it sets nothing; with
        // none, it is answered 0 as not used.
        EXPECT_EQ(used, *text != '\0' ? 1 : 0) << '"' << text << '"';
        EXPECT_EQ(param(Drive), before);
        EXPECT_TRUE(hostRequests.empty());
        EXPECT_TRUE(instance->editor().state.valueEntry.text.empty());
    }
    // Holds when the vault file is missing and also when it exists but is empty.
    EXPECT_FALSE(test::fileExists(shield::vaultSessionPath("TavrenGrind")) && !vaultText().empty());
}

TEST_F(InstanceTest, ChoiceParametersCannotBeTyped) {
    for (int index : {DrvMode, CrsMode, DiveTrg, DiveSyn, FltMode, Bypass}) {
        const float before = param(index);
        EXPECT_EQ(typeValue(index, "2"), 1) << "the key is used even when nothing is set";
        EXPECT_EQ(param(index), before) << index;
        // Calling the setter directly shows that the refusal lies in the instance as well, not
        // just in the key handling.
        EXPECT_FALSE(instance->setTypedValue(index, 1.0f));
    }
    EXPECT_FALSE(instance->setTypedValue(26, 1.0f));
    // A negative index is refused here, while parameterDefault clamps one to the first parameter.
    EXPECT_FALSE(instance->setTypedValue(-1, 1.0f));
    // The list was last cleared before the instance was made, so this also requires that creating
    // one sends the host nothing.
    EXPECT_TRUE(hostRequests.empty());
}

TEST_F(InstanceTest, EditorChangesNotifyTheHost) {
    struct Case {
        int index;
        float value;
        float stored;
    };
    // Finite values are clamped to the range, so 1.5 becomes 1.0 and -2 becomes 0.0. NaN and
    // infinity both become 0.0: infinity is not treated as a very large number, which would give
    // 1.0.
    const Case cases[] = {{Drive, 0.3f, 0.3f},
                          {Gate, 1.5f, 1.0f},
                          {Bits, -2.0f, 0.0f},
                          {Rate, std::numeric_limits<float>::quiet_NaN(), 0.0f},
                          {Mix, std::numeric_limits<float>::infinity(), 0.0f}};
    for (const Case& c : cases) {
        hostRequests.clear();
        instance->setParameterFromEditor(c.index, c.value);
        EXPECT_EQ(param(c.index), c.stored);
        ASSERT_EQ(hostRequests.size(), 1u);
        EXPECT_EQ(hostRequests[0].opcode, vst::audioMasterAutomate);
        EXPECT_EQ(hostRequests[0].index, c.index);
        // The host must hear the stored value, not the one passed in; for NaN a comparison with
        // the input could never succeed.
        EXPECT_EQ(hostRequests[0].opt, c.stored);
    }
    EXPECT_FALSE(test::fileExists(shield::vaultSessionPath("TavrenGrind")))
        << "an editor change alone does not write the vault";
}

TEST_F(InstanceTest, DefaultsAreProgramZeroValues) {
    EXPECT_FLOAT_EQ(instance->parameterDefault(Drive), 0.68f);
    // An index below zero is clamped to Drive, the first parameter.
    EXPECT_FLOAT_EQ(instance->parameterDefault(-5), 0.68f);
    EXPECT_EQ(instance->parameterDefault(40), 0.0f) << "clamped to Bypass";
    dispatch(vst::effSetProgram, 0, 4);
    EXPECT_FLOAT_EQ(instance->parameterDefault(Drive), 0.68f) << "defaults do not follow programs";
    // An empty first argument yields the neutral 0.5 instead of program zero's 0.68.
    EXPECT_EQ(programDefault({}, Drive), 0.5f);
}

TEST_F(InstanceTest, NoteOnsRequestOneDive) {
    struct Note {
        unsigned char status, velocity;
        int type;
    };
    struct Case {
        const char* name;
        std::vector<Note> notes;
        int position; // where the first note sits in the list
        bool dive;
    };
    // The upper half of the status byte is the message and the lower half the channel, so 0x9F is
    // a note-on for channel 16. MIDI treats a note-on with velocity 0 as a note-off. Positions
    // count from 0: 127 is the 128th event and still read, 128 is the 129th and ignored.
    const std::vector<Case> cases = {
        {"note-on", {{0x90, 100, vst::kVstMidiType}}, 0, true},
        {"note-on channel 16", {{0x9F, 1, vst::kVstMidiType}}, 0, true},
        {"velocity 0", {{0x90, 0, vst::kVstMidiType}}, 0, false},
        {"note-off", {{0x80, 100, vst::kVstMidiType}}, 0, false},
        {"control change", {{0xB0, 100, vst::kVstMidiType}}, 0, false},
        {"not a MIDI event", {{0x90, 100, 6}}, 0, false},
        {"position 128", {{0x90, 100, vst::kVstMidiType}}, 127, true},
        {"position 129", {{0x90, 100, vst::kVstMidiType}}, 128, false},
    };
    for (const Case& c : cases) {
        // Sized so that the tested note comes last: position 127 with one note makes 128 events,
        // the first 127 of them padding that must not start a dive.
        std::vector<vst::VstMidiEvent> events(static_cast<std::size_t>(c.position) +
                                              c.notes.size());
        for (auto& e : events) {
            e.type = vst::kVstMidiType;
            e.byteSize = sizeof(e);
            e.midiData[0] = static_cast<char>(0x80); // padding: note-offs
        }
        for (std::size_t i = 0; i < c.notes.size(); ++i) {
            auto& e = events[static_cast<std::size_t>(c.position) + i];
            e.type = c.notes[i].type;
            e.midiData[0] = static_cast<char>(c.notes[i].status);
            e.midiData[2] = static_cast<char>(c.notes[i].velocity);
        }
        // The list is as long as its pointer array, so its bytes are sized at run time: the struct
        // plus one pointer for each event. The pointers lead into events, which must not grow once
        // they are set.
        std::vector<char> storage(sizeof(vst::VstEvents) + events.size() * sizeof(vst::VstEvent*));
        auto* list = reinterpret_cast<vst::VstEvents*>(storage.data());
        list->numEvents = static_cast<std::int32_t>(events.size());
        for (std::size_t i = 0; i < events.size(); ++i)
            list->events[i] = reinterpret_cast<vst::VstEvent*>(&events[i]);
        // Clears a request left by the previous case, which would otherwise make a case without a
        // dive fail.
        instance->engine().midiDiveRequest.store(0);
        EXPECT_EQ(dispatch(vst::effProcessEvents, 0, 0, list), 1);
        EXPECT_EQ(instance->engine().midiDiveRequest.load() != 0, c.dive) << c.name;
    }
}

// A producer in a German or French session types "6.5" with the period the entry shows: the
// value, the display text and the crash vault's chunk are what the C locale gives.
TEST_F(InstanceTest, TypedValuesAndTheirTextsAreTheSameInACommaLocale) {
    // Paired by position with indices. "6.5" and "-12.5" are the telling ones: under a decimal
    // comma, strtod would stop at the period and read 6 and -12.
    const std::string typed[] = {"6.5", "-12.5", "42", "-3"};
    const int indices[] = {Bits, DiveSt, Drive, Output};
    std::vector<float> values;
    std::vector<std::string> displays;
    const auto typeAll = [&](std::vector<float>& into, std::vector<std::string>& texts) {
        // Returns the parameters to program 3 before typing, so each run starts alike and the
        // whole chunk can be compared, not just the typed values.
        dispatch(vst::effSetProgram, 0, 3);
        for (std::size_t i = 0; i < std::size(typed); ++i) {
            EXPECT_EQ(typeValue(indices[i], typed[i]), 1);
            into.push_back(param(indices[i]));
            char text[vst::kMaxProgNameLen + 1] = {};
            dispatch(vst::effGetParamDisplay, indices[i], 0, text);
            texts.emplace_back(text);
        }
        // The chunk goes last into the same list, so comparing the texts covers the vault too.
        texts.push_back(vaultText());
    };
    typeAll(values, displays);
    for (const test::CommaLocale& locale : {test::kGermanLocale, test::kFrenchLocale}) {
        SCOPED_TRACE(locale.name);
        std::string why;
        // Skipping leaves the C locale in force: a failed switch either changed nothing or went
        // back, and an earlier round has already restored it.
        if (!test::switchToCommaLocale(locale, why)) GTEST_SKIP() << why;
        std::vector<float> here;
        std::vector<std::string> hereTexts;
        typeAll(here, hereTexts);
        // Restored before the comparisons, so that failure messages and later tests run in the C
        // locale.
        test::switchToCLocale();
        EXPECT_EQ(here, values);
        EXPECT_EQ(hereTexts, displays);
    }
}

TEST_F(InstanceTest, SampleRateOutsideTheRangeFallsBack) {
    struct Case {
        float rate;
        float accepted;
    };
    // Both ends, 8000 and 384000, are accepted. Anything outside becomes 44100 and is not clamped
    // to the nearer end: 7999 gives 44100, not 8000.
    const Case cases[] = {{48000.0f, 48000.0f},      {4000.0f, 44100.0f},  {500000.0f, 44100.0f},
                          {std::nanf(""), 44100.0f}, {8000.0f, 8000.0f},   {384000.0f, 384000.0f},
                          {7999.0f, 44100.0f},       {-48000.0f, 44100.0f}};
    for (const Case& c : cases) {
        // Set to the opposite of what is expected, so the checks below prove that the rate change
        // itself resets both.
        instance->activity().idle.store(false);
        instance->activity().silentBlockCount.store(5);
        EXPECT_EQ(dispatch(vst::effSetSampleRate, 0, 0, nullptr, c.rate), 1);
        EXPECT_EQ(instance->sampleRate(), c.accepted) << c.rate;
        EXPECT_TRUE(instance->activity().idle.load());
        EXPECT_EQ(instance->activity().silentBlockCount.load(), 0);
        // The engine takes the rate at the start of the next block, not under a running one.
        std::array<float, 16> left{}, right{};
        float* channels[2] = {left.data(), right.data()};
        instance->process(channels, channels, static_cast<std::int32_t>(left.size()));
        EXPECT_EQ(instance->engine().sampleRate, static_cast<double>(c.accepted)) << c.rate;
    }
}

TEST(SessionAvailability, CountsOnlyFilesLongerThanSixteenBytes) {
    struct Case {
        std::size_t bytes;
        bool available;
    };
    // 16 and 17 bytes sit on either side of the limit, and 0 stands for no file at all, as nothing
    // is written for it.
    for (const Case c : {Case{0, false}, Case{16, false}, Case{17, true}, Case{251, true}}) {
        test::ConfigHome home;
        const std::string path = shield::vaultSessionPath("TavrenGrind");
        ASSERT_FALSE(path.empty());
        // Written before the instance is constructed, as the test expects the file to be noticed
        // without any further call.
        if (c.bytes > 0) test::writeFile(path, std::string(c.bytes, 'x'));
        const PluginInstance instance;
        EXPECT_EQ(instance.sessionAvailable(), c.available) << c.bytes << " bytes";
    }
}

TEST(SessionAvailability, ConstructionCreatesTheVaultFolders) {
    test::ConfigHome home;
    const PluginInstance instance;
    // The folders appear although no session was stored, so a later write finds its place ready.
    EXPECT_TRUE(std::filesystem::is_directory(home.file("TavrenAudio/CrashVault")));
    EXPECT_FALSE(instance.sessionAvailable());
}

TEST(SessionAvailability, NoPerUserFolderMeansNoFileAndNoCrash) {
    // Removes HOME as well where that is the fallback, and must come before the instance, whose
    // constructor sets up the vault folders.
    test::NoRoamingFolder nowhere;
    PluginInstance instance;
    EXPECT_FALSE(instance.sessionAvailable());
    EXPECT_TRUE(shield::vaultSessionPath("TavrenGrind").empty());
    EXPECT_FALSE(shield::writeSession("TavrenGrind", instance.buildChunk()));
    EXPECT_TRUE(shield::readSession("TavrenGrind").empty());
    // With nowhere to write, storing must return quietly and must not claim a session afterwards.
    instance.storeSession();
    EXPECT_FALSE(instance.sessionAvailable());
}

} // namespace
} // namespace tavren
