/*
 * Checks the texts a host shows for parameters: the display and label for chosen values, and the
 * names in index order. The value test walks a table, sets each row's parameter on the plug-in and
 * reads both texts back. All rows run on the same instance, so what one row sets is still there
 * for the next, and a row that depends on a second parameter has to set it itself.
 */
#include "tests/abi/plugin_fixture.h"

#include <string>
#include <vector>

namespace tavren::test {
namespace {

using ParameterDisplayTest = LoadedPlugin;

// One row: the value to set, from 0 to 1, and the exact texts expected afterwards. An otherIndex
// below zero means that no second parameter is set.
struct DisplayCase {
    int index;
    float value;
    const char* display;
    // Compared separately from the display, which may carry a unit of its own: Rate at 0 shows
    // "44.1 kHz" while its label stays "Hz", and Gate keeps "dB" even at "OFF".
    const char* label;
    // Some texts depend on another parameter (DiveSpd on DiveSyn).
    int otherIndex = -1;
    float otherValue = 0.0f;
};

TEST_F(ParameterDisplayTest, TextsAndLabelsAcrossTheRange) {
    // Many rows sit on either side of a switch point. DrvMode has four choices, so 0.16 * 3 = 0.48
    // still gives the first and 0.17 * 3 = 0.51 the second. DiveSt is linear from -24 to +12, so
    // 1/6 gives -24 + 6 = -18. DiveSpd in milliseconds grows by ratio from 60 to 2400: 60 *
    // 40^0.52 is about 409. It shows note lengths only with DiveSyn at its middle choice.
    const std::vector<DisplayCase> cases = {
        {Drive, 0.68f, "68%", "%"},
        {Drive, 0.0f, "0%", "%"},
        {Drive, 1.0f, "100%", "%"},
        {DrvMode, 0.0f, "TUBE", ""},
        {DrvMode, 1.0f / 3.0f, "FOLD", ""},
        {DrvMode, 0.16f, "TUBE", ""},
        {DrvMode, 0.17f, "FOLD", ""},
        {DrvMode, 0.5f, "DIODE", ""},
        {DrvMode, 1.0f, "RECT", ""},
        {Gate, 0.0f, "OFF", "dB"},
        {Gate, 0.01f, "OFF", "dB"},
        {Gate, 0.0101f, "-71.5 dB", "dB"},
        {Gate, 0.25f, "-58.5 dB", "dB"},
        {Gate, 1.0f, "-18.0 dB", "dB"},
        {PreTone, 0.503f, "+0%", "%"},
        {PreTone, 0.497f, "+0%", "%"},
        {PreTone, 0.58f, "+16%", "%"},
        {PreTone, 0.0f, "-100%", "%"},
        {PreTone, 1.0f, "+100%", "%"},
        {Bits, 0.0f, "16.0 bit", "bit"},
        {Bits, 0.530261f, "6.5 bit", "bit"},
        {Bits, 1.0f, "1.0 bit", "bit"},
        {Rate, 0.0f, "44.1 kHz", "Hz"},
        {Rate, 0.339838f, "6800 Hz", "Hz"},
        {Rate, 1.0f, "180 Hz", "Hz"},
        {CrsMode, 0.0f, "LINEAR", ""},
        {CrsMode, 0.24f, "LINEAR", ""},
        {CrsMode, 0.25f, "MU-LAW", ""},
        {CrsMode, 1.0f, "ASYM", ""},
        {DiveTrg, 0.49f, "READY", ""},
        {DiveTrg, 0.5f, "SLAM", ""},
        {DiveSt, 1.0f / 6.0f, "-18.0 st", "st"},
        {DiveSt, 0.0f, "-24.0 st", "st"},
        {DiveSt, 2.0f / 3.0f, "+0.0 st", "st"},
        {DiveSt, 1.0f, "+12.0 st", "st"},
        {DiveSpd, 0.52f, "1/2", "", DiveSyn, 0.5f},
        {DiveSpd, 0.52f, "409 ms", "ms", DiveSyn, 0.0f},
        {DiveSpd, 0.52f, "409 ms", "ms", DiveSyn, 1.0f},
        {DiveSpd, 0.0f, "1/8", "", DiveSyn, 0.5f},
        {DiveSpd, 0.2f, "1/8", "", DiveSyn, 0.5f},
        {DiveSpd, 0.21f, "1/4", "", DiveSyn, 0.5f},
        {DiveSpd, 0.8f, "1 BAR", "", DiveSyn, 0.5f},
        {DiveSpd, 0.81f, "2 BAR", "", DiveSyn, 0.5f},
        {DiveSpd, 1.0f, "2 BAR", "", DiveSyn, 0.5f},
        {DiveSpd, 0.0f, "60 ms", "ms", DiveSyn, 0.0f},
        {DiveSpd, 1.0f, "2400 ms", "ms", DiveSyn, 0.0f},
        {DiveSyn, 0.5f, "SYNC", ""},
        {CutHz, 0.0f, "60 Hz", "Hz"},
        {CutHz, 0.887955f, "9.50 kHz", "Hz"},
        {CutHz, 1.0f, "18.00 kHz", "Hz"},
        {FltMode, 1.0f, "FORMANT", ""},
        {FltMode, 2.0f / 3.0f, "HP12", ""},
        {SubKeep, 0.65f, "65%", "%"},
        {Output, 0.6f, "+0.0 dB", "dB"},
        {Output, 0.0f, "-18.0 dB", "dB"},
        {Output, 1.0f, "+12.0 dB", "dB"},
        {Bypass, 0.5f, "BYPASS", ""},
        {Bypass, 0.0f, "ACTIVE", ""},
    };
    for (const DisplayCase& c : cases) {
        // Both parameters are set before either text is read, since the second one can change the
        // label as well as the display: DiveSpd at 0.52 has the label "ms" or none, depending on
        // DiveSyn.
        if (c.otherIndex >= 0) plugin->setParameter(c.otherIndex, c.otherValue);
        plugin->setParameter(c.index, c.value);
        EXPECT_EQ(plugin->text(vst::effGetParamDisplay, c.index), c.display)
            << plugin->text(vst::effGetParamName, c.index) << " at " << c.value;
        EXPECT_EQ(plugin->text(vst::effGetParamLabel, c.index), c.label)
            << plugin->text(vst::effGetParamName, c.index) << " at " << c.value;
    }
}

// Hosts address parameters by index, so a name that moves here means that the index now reaches
// another parameter.
TEST_F(ParameterDisplayTest, HostNamesInOrder) {
    const char* names[] = {"Drive",   "DrvMode", "Gate",    "PreTone", "Bits",    "Rate",
                           "Jitter",  "AAlias",  "CrsMode", "DiveAmt", "DiveTrg", "DiveSt",
                           "DiveSpd", "DiveSyn", "DiveCrv", "DiveLnk", "Sub1Oct", "Sub2Oct",
                           "OctUp",   "CutHz",   "Reso",    "FltMode", "SubKeep", "Mix",
                           "Output",  "Bypass"};
    // The bound is the number of names listed above; the two must change together, or the loop
    // would read past the array or leave names unchecked.
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(plugin->text(vst::effGetParamName, i), names[i]);
}

} // namespace
} // namespace tavren::test
