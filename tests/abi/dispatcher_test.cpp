/*
 * Checks the dispatcher's answers opcode by opcode: return values, texts written into the caller's
 * buffers, and pointers handed back. Tables of cases run against one instance, and boundedWrite
 * catches copies that run past their terminating zero. The return value alone does not tell
 * whether something was written: several opcodes answer 1 even for a null pointer or an index out
 * of range, so the tests look at the buffer as well.
 */
#include "tests/abi/plugin_fixture.h"

#include <array>
#include <cstring>
#include <string>

namespace tavren::test {
namespace {

using DispatcherTest = LoadedPlugin;

TEST_F(DispatcherTest, PlainAnswers) {
    struct Case {
        std::int32_t opcode;
        vst::intptr value;
        vst::intptr expected;
    };
    // The cases run in order on the same instance, so processing is switched on and then off
    // again. Opcodes without an answer, including numbers outside the known range such as 9999 and
    // -1, must give 0.
    const Case cases[] = {
        {vst::effOpen, 0, 1},
        {vst::effGetProgram, 0, 0},
        {vst::effSetBlockSize, 256, 1},
        {vst::effMainsChanged, 1, 1},
        {vst::effMainsChanged, 0, 1},
        {vst::effEditKey, 0, 1},
        {vst::effEditIdle, 0, 1},
        {vst::effGetPlugCategory, 0, 1},
        {vst::effGetVendorVersion, 0, 1000},
        {vst::effGetVstVersion, 0, 2400},
        {vst::effEditKeyDown, 0, 0}, // no knob armed for typing
        // Unanswered opcodes.
        {vst::effGetVu, 0, 0},
        {vst::effString2Parameter, 0, 0},
        {vst::effSetBypass, 1, 0},
        {vst::effGetTailSize, 0, 0},
        {vst::effEditKeyUp, 0, 0},
        {9999, 0, 0},
        {-1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plugin->dispatch(c.opcode, 0, c.value), c.expected) << "opcode " << c.opcode;
    // Checked once after the loop, so a request to the host made by any of the cases above fails
    // here.
    EXPECT_TRUE(plugin->requests.empty()) << "the dispatcher never calls the host";
}

TEST_F(DispatcherTest, EveryParameterCanBeAutomated) {
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(plugin->dispatch(vst::effCanBeAutomated, i), 1) << i;
    // 26 and -1 are the nearest indices outside the valid range 0 to 25.
    EXPECT_EQ(plugin->dispatch(vst::effCanBeAutomated, 26), 0);
    EXPECT_EQ(plugin->dispatch(vst::effCanBeAutomated, -1), 0);
}

TEST_F(DispatcherTest, NamesAndVendor) {
    EXPECT_EQ(plugin->text(vst::effGetEffectName), "TavrenGrind");
    EXPECT_EQ(plugin->text(vst::effGetVendorString), "Tavren Audio LLC");
    EXPECT_EQ(plugin->text(vst::effGetProductString), "TavrenGrind");
}

TEST_F(DispatcherTest, NullPointersAreAnsweredWithoutWriting) {
    struct Case {
        std::int32_t opcode;
        std::int32_t index;
        vst::intptr value;
        vst::intptr expected;
    };
    // Two groups of answers: the program and parameter texts, the editor rectangle and the events
    // still give 1, while the chunk, the effect, vendor and product names and the can-do query
    // give 0. effSetChunk gets 251, the length of a real chunk, so the count cannot be the reason
    // for its refusal.
    const Case cases[] = {
        {vst::effSetProgramName, 0, 0, 1},   {vst::effGetProgramName, 0, 0, 1},
        {vst::effGetParamLabel, 0, 0, 1},    {vst::effGetParamDisplay, 0, 0, 1},
        {vst::effGetParamName, 0, 0, 1},     {vst::effEditGetRect, 0, 0, 1},
        {vst::effGetChunk, 0, 0, 0},         {vst::effSetChunk, 0, 251, 0},
        {vst::effProcessEvents, 0, 0, 1},    {vst::effGetProgramNameIndexed, 3, 0, 1},
        {vst::effGetEffectName, 0, 0, 0},    {vst::effGetVendorString, 0, 0, 0},
        {vst::effGetProductString, 0, 0, 0}, {vst::effCanDo, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plugin->dispatch(c.opcode, c.index, c.value, nullptr), c.expected)
            << "opcode " << c.opcode;
}

TEST_F(DispatcherTest, CanDoMatchesExactly) {
    struct Case {
        const char* text;
        vst::intptr expected;
    };
    // The near misses each break a different shortcut: "bypas" and "bypassx" a prefix comparison
    // in either direction, "Bypass" one that ignores case, and "receiveVstEvent" a match on a
    // shortened entry.
    const Case cases[] = {
        {"receiveVstEvents", 1},
        {"receiveVstMidiEvent", 1},
        {"receiveVstTimeInfo", 1},
        {"conformsToWindowRules", 1},
        {"bypass", 1},
        {"bypas", 0},
        {"Bypass", 0},
        {"bypassx", 0},
        {"sendVstEvents", 0},
        {"", 0},
        {"receiveVstEvent", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plugin->dispatch(vst::effCanDo, 0, 0, const_cast<char*>(c.text)), c.expected)
            << '"' << c.text << '"';
}

// Fills a buffer with a marker, lets the opcode write, and reports how many bytes it wrote
// before the terminating zero and whether anything past it was touched.
struct BoundedWrite {
    std::string text;
    bool terminated = false;
    bool spilled = false;
};

// The buffer is much larger than the longest text expected, so an overlong copy lands in marker
// bytes and is reported instead of damaging the stack. An opcode that writes nothing leaves no
// zero, which gives terminated false; an empty text gives terminated true and an empty string.
BoundedWrite boundedWrite(host::HostedPlugin& plugin, std::int32_t opcode, std::int32_t index) {
    std::array<char, 128> buffer;
    buffer.fill('\x7f');
    plugin.dispatch(opcode, index, 0, buffer.data());
    BoundedWrite result;
    const auto zero = std::find(buffer.begin(), buffer.end(), '\0');
    result.terminated = zero != buffer.end();
    result.text.assign(buffer.begin(), zero);
    // Without a zero there is nothing after it to inspect, and zero + 1 would lie beyond the end
    // of the buffer.
    if (result.terminated)
        result.spilled = std::any_of(zero + 1, buffer.end(), [](char c) { return c != '\x7f'; });
    return result;
}

TEST_F(DispatcherTest, CopiesStopAtTheirLimits) {
    const std::string longName(40, 'N');
    // Renames the current program, which is 0 here, so both the plain and the indexed query at 0
    // must return the new name.
    plugin->dispatch(vst::effSetProgramName, 0, 0, const_cast<char*>(longName.c_str()));

    struct Case {
        std::int32_t opcode;
        std::int32_t index;
        std::string expected;
    };
    // Program names are cut to 23 characters, which with the zero fill 24 bytes. Parameter indices
    // outside 0 to 25 still produce a text: "Param" as the name, an empty label and "0.00" as the
    // display.
    const Case cases[] = {
        {vst::effGetProgramName, 0, longName.substr(0, 23)},
        {vst::effGetProgramNameIndexed, 0, longName.substr(0, 23)},
        {vst::effGetProgramNameIndexed, 29, "Sub-Safe High Alias"},
        {vst::effGetParamName, 12, "DiveSpd"},
        {vst::effGetParamName, 26, "Param"},
        {vst::effGetParamName, -1, "Param"},
        {vst::effGetParamLabel, 24, "dB"},
        {vst::effGetParamLabel, 25, ""},
        {vst::effGetParamLabel, 99, ""},
        {vst::effGetParamDisplay, 0, "68%"},
        {vst::effGetParamDisplay, 99, "0.00"},
        {vst::effGetEffectName, 0, "TavrenGrind"},
    };
    for (const Case& c : cases) {
        const BoundedWrite w = boundedWrite(*plugin, c.opcode, c.index);
        EXPECT_TRUE(w.terminated) << "opcode " << c.opcode;
        EXPECT_FALSE(w.spilled) << "opcode " << c.opcode << " wrote past its zero";
        EXPECT_EQ(w.text, c.expected) << "opcode " << c.opcode << " index " << c.index;
    }
}

TEST_F(DispatcherTest, InvalidProgramIndicesWriteNothing) {
    // Unlike a parameter index out of range, a bad program index writes no substitute text and not
    // even a zero, so a caller's buffer keeps its old content although the answer is 1. The value
    // 30 is one past the last program.
    for (std::int32_t index : {30, -1, 1000}) {
        const BoundedWrite w = boundedWrite(*plugin, vst::effGetProgramNameIndexed, index);
        EXPECT_FALSE(w.terminated) << index;
        EXPECT_EQ(plugin->dispatch(vst::effGetProgramNameIndexed, index, 0, nullptr), 1);
    }
}

TEST_F(DispatcherTest, RenameTakesTheWholeTextThenCuts) {
    plugin->dispatch(vst::effSetProgram, 0, 5);
    // 30 characters, so the cut at 23 leaves "A thirty character long". Both queries must agree on
    // it, and the neighbouring program 4 must keep its own name.
    const std::string name = "A thirty character long name!!";
    ASSERT_EQ(name.size(), 30u);
    EXPECT_EQ(plugin->dispatch(vst::effSetProgramName, 0, 0, const_cast<char*>(name.c_str())), 1);
    EXPECT_EQ(plugin->text(vst::effGetProgramName), name.substr(0, 23));
    EXPECT_EQ(plugin->text(vst::effGetProgramNameIndexed, 5), name.substr(0, 23));
    EXPECT_EQ(plugin->text(vst::effGetProgramNameIndexed, 4), "Sub-Octave Crusher");

    host::HostedPlugin fresh(host::defaultPluginPath());
    ASSERT_TRUE(fresh.loaded());
    EXPECT_EQ(fresh.text(vst::effGetProgramNameIndexed, 5), "2-Bit Neuro Fold")
        << "names are per instance and not saved";
}

TEST_F(DispatcherTest, EditorRectIsTheFullDesignSize) {
    // The opcode stores a pointer here and does not fill a caller's rectangle, so ptr is the
    // address of this pointer. Starting at null makes an answer of 1 without a stored pointer
    // visible.
    vst::ERect* rect = nullptr;
    EXPECT_EQ(plugin->dispatch(vst::effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 680);
    EXPECT_EQ(rect->right, 1140);
}

TEST_F(DispatcherTest, ChunkPointerStaysValidUntilTheNextRequest) {
    // The plug-in hands out its own buffer, so the test only reads it and does not free it. All
    // reading is done before the second request, which may replace the content.
    const char* data = nullptr;
    const vst::intptr size = plugin->dispatch(vst::effGetChunk, 0, 0, &data);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 251);
    EXPECT_EQ(std::strlen(data), 251u) << "a terminating zero follows the counted bytes";
    EXPECT_EQ(plugin->dispatch(vst::effGetChunk, 1, 0, &data), 251)
        << "the bank flag in index is ignored";
}

TEST_F(DispatcherTest, MalformedEventListsAreHarmless) {
    vst::VstEvents empty{};
    empty.numEvents = 0;
    EXPECT_EQ(plugin->dispatch(vst::effProcessEvents, 0, 0, &empty), 1);
    // A negative count must be treated as no events; taken as unsigned it would become a huge
    // number and lead far past the two-entry array.
    vst::VstEvents negative{};
    negative.numEvents = -4;
    EXPECT_EQ(plugin->dispatch(vst::effProcessEvents, 0, 0, &negative), 1);
    // Here the count is valid but the entries are null, so each pointer has to be checked before
    // its event is read.
    vst::VstEvents nulls{};
    nulls.numEvents = 2;
    nulls.events[0] = nullptr;
    nulls.events[1] = nullptr;
    EXPECT_EQ(plugin->dispatch(vst::effProcessEvents, 0, 0, &nulls), 1);
}

} // namespace
} // namespace tavren::test
