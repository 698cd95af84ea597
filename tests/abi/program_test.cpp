/*
 * Checks the factory programs of a loaded plug-in: their names and order, the range and displayed
 * text of their stored values, and what selecting one does to the live parameters. Each test
 * selects with effSetProgram and then reads back through getParameter or a text opcode, so only
 * what a host can see is compared. The fixture loads a new instance for each test, so neither an
 * edit nor the current program carries over to the next.
 */
#include "tests/abi/plugin_fixture.h"

#include <cmath>
#include <string>

namespace tavren::test {
namespace {

using ProgramTest = LoadedPlugin;

// The position is the program number; the indexed name and the name of the current program are
// both compared with it.
const char* const kProgramNames[30] = {
    "Tavren Heavy Rock Dive", "Astral Alien Sub Dive", "1:47 Laser Bit Drop",
    "Auto-Transient Dive",    "Sub-Octave Crusher",    "2-Bit Neuro Fold",
    "Octave Up Alien",        "Dark 8-Bit Reese",      "Vintage 12-Bit Sampler",
    "Classic 12-Bit Crunch",  "Alien Vowel Formant",   "Diode Fuzz Divider",
    "Rectifier Octave Rip",   "Slow Tape-Stop Crush",  "Sub-Safe Club Crush",
    "Retro 4-Bit Console",    "Broken Clock Jitter",   "Sub-2 Monster Rumble",
    "Shimmer +12 Bit Cloud",  "Bandpass Radio Trash",  "Lo-Fi Warm Tape Bits",
    "Metallic Ring Alias",    "Extreme 1.5-Bit Gate",  "Init Clean",
    "12-Bit Vintage Warmth",  "14-Bit Parallel Drum",  "8-Bit Hyperpop Edge",
    "Lo-Fi Jitter Tilt Warm", "Radio Grit Bandpass",   "Sub-Safe High Alias",
};

TEST_F(ProgramTest, FactoryNamesInListOrder) {
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(plugin->text(vst::effGetProgramNameIndexed, i), kProgramNames[i]) << i;
}

TEST_F(ProgramTest, EveryProgramHoldsValidValues) {
    for (int p = 0; p < 30; ++p) {
        EXPECT_EQ(plugin->dispatch(vst::effSetProgram, 0, p), 1);
        EXPECT_EQ(plugin->dispatch(vst::effGetProgram), p);
        EXPECT_EQ(plugin->text(vst::effGetProgramName), kProgramNames[p]);
        for (int i = 0; i < 26; ++i) {
            const float v = plugin->getParameter(i);
            // A NaN fails here as well, since both comparisons are false for it.
            EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << "program " << p << " param " << i;
            // -0.0f passes the range check, because it compares equal to 0, so the sign bit needs
            // its own test.
            EXPECT_FALSE(std::signbit(v)) << "program " << p << " param " << i << " is -0";
        }
        // A program that stored 1 in either of these would start a dive or bypass the sound just
        // by being selected.
        EXPECT_EQ(plugin->getParameter(DiveTrg), 0.0f);
        EXPECT_EQ(plugin->getParameter(Bypass), 0.0f);
    }
    EXPECT_TRUE(plugin->requests.empty()) << "program changes send nothing to the host";
}

// The programs are designed in producer's units; their stored values must show those units again.
TEST_F(ProgramTest, ValuesComeFromTheirDesignUnits) {
    struct Case {
        int program;
        int index;
        const char* display;
    };
    const Case cases[] = {
        {0, Bits, "6.5 bit"},     {0, Rate, "6800 Hz"},    {0, CutHz, "9.50 kHz"},
        {0, DiveSpd, "480 ms"},   {0, DiveSt, "-18.0 st"}, {1, FltMode, "FORMANT"},
        {1, CrsMode, "ASYM"},     {2, DiveSpd, "1/2"},     {2, DiveSyn, "SYNC"},
        {3, DiveSyn, "AUTO"},     {5, Bits, "2.2 bit"},    {5, Rate, "3600 Hz"},
        {5, Output, "-1.0 dB"},   {5, Mix, "90%"},         {6, DrvMode, "DIODE"},
        {8, Rate, "26.0 kHz"},    {12, DrvMode, "RECT"},   {13, DiveSpd, "1400 ms"},
        {15, DiveSt, "+12.0 st"}, {15, FltMode, "HP12"},   {19, CutHz, "1.90 kHz"},
        {19, Output, "+1.0 dB"},  {21, Rate, "1350 Hz"},   {22, Bits, "1.5 bit"},
        {22, Output, "-1.5 dB"},  {23, Rate, "44.1 kHz"},  {23, Bits, "16.0 bit"},
        {23, CutHz, "18.00 kHz"}, {23, Gate, "OFF"},       {26, DiveSpd, "240 ms"},
        {29, SubKeep, "92%"},     {29, Output, "-0.5 dB"},
    };
    for (const Case& c : cases) {
        // Selecting anew for each row keeps the rows independent of their order.
        plugin->dispatch(vst::effSetProgram, 0, c.program);
        EXPECT_EQ(plugin->text(vst::effGetParamDisplay, c.index), c.display)
            << "program " << c.program << " " << plugin->text(vst::effGetParamName, c.index);
    }
    plugin->dispatch(vst::effSetProgram, 0, 2);
    EXPECT_EQ(plugin->getParameter(DiveSpd), 0.52f) << "program 2 gives its speed normalised";
    // With DiveSyn at SYNC the display is the note value 1/2, which has no unit to put in the
    // label.
    EXPECT_EQ(plugin->text(vst::effGetParamLabel, DiveSpd), "");
}

TEST_F(ProgramTest, OutOfRangeProgramsChangeNothing) {
    plugin->dispatch(vst::effSetProgram, 0, 7);
    // The edit tells a rejected index from a reload of program 7, which would put Drive back to
    // its stored value.
    plugin->setParameter(Drive, 0.11f);
    for (vst::intptr bad : {30, -1, 1000}) {
        // The answer is 1 even for a rejected index, so only effGetProgram tells whether the
        // change took place.
        EXPECT_EQ(plugin->dispatch(vst::effSetProgram, 0, bad), 1);
        EXPECT_EQ(plugin->dispatch(vst::effGetProgram), 7);
        EXPECT_EQ(plugin->getParameter(Drive), 0.11f);
    }
}

TEST_F(ProgramTest, ChoosingAProgramAgainRestoresIt) {
    plugin->dispatch(vst::effSetProgram, 0, 4);
    EXPECT_FLOAT_EQ(plugin->getParameter(Drive), 0.55f);
    plugin->setParameter(Drive, 0.9f);
    // Program 4 is already current here; selecting it must still copy its values again.
    plugin->dispatch(vst::effSetProgram, 0, 4);
    EXPECT_FLOAT_EQ(plugin->getParameter(Drive), 0.55f) << "edits never change a stored program";
}

} // namespace
} // namespace tavren::test
