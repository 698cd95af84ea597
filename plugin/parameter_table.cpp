/*
 * Turns normalised parameter values into names, units and display texts, and typed numbers back
 * into normalised values. displayAscii is the one place where a display text is made:
 * parameterDisplay widens it to UTF-16, and parameterDisplayAscii narrows that result again for
 * the host. isPercent sorts out the plain percent parameters first, and the switches handle the
 * others one by one. The current values come in through ParamValues, because the text and unit of
 * DiveSpd depend on DiveSyn as well.
 */
#include "plugin/parameter_table.h"

#include "dsp/param_curves.h"
#include "platform/number_text.h"

#include <cmath>
#include <cstring>

namespace tavren {

namespace {

// Indexed by parameter number, so the order must follow the parameter enumeration. A missing entry
// would compile and leave a null pointer at the end.
constexpr const char* kNames[kParamCount] = {
    "Drive",   "DrvMode", "Gate",    "PreTone", "Bits",   "Rate",    "Jitter",
    "AAlias",  "CrsMode", "DiveAmt", "DiveTrg", "DiveSt", "DiveSpd", "DiveSyn",
    "DiveCrv", "DiveLnk", "Sub1Oct", "Sub2Oct", "OctUp",  "CutHz",   "Reso",
    "FltMode", "SubKeep", "Mix",     "Output",  "Bypass",
};

// Each list is in the order of the index that picks from it, and must be as long as the count
// given to choiceIndex; nothing checks this at compile time.
constexpr const char* kDriveModes[] = {"TUBE", "FOLD", "DIODE", "RECT"};
constexpr const char* kCrushModes[] = {"LINEAR", "MU-LAW", "ASYM"};
constexpr const char* kDiveSyncModes[] = {"MS", "SYNC", "AUTO"};
constexpr const char* kFilterModes[] = {"LP24", "BP12", "HP12", "FORMANT"};
constexpr const char* kSyncLengths[] = {"1/8", "1/4", "1/2", "1 BAR", "2 BAR"};

bool diveSpeedIsSynced(const ParamValues& params) {
    return choiceIndex(loadParam(params, DiveSyn), kDiveSyncCount) == DiveSyncTempo;
}

// Every text of the table is ASCII, and its numbers read the same in every locale.
void displayAscii(int index, const ParamValues& params, char (&buffer)[kDisplayBufferUnits]) {
    NumberText text(buffer, sizeof(buffer));
    if (index < 0 || index >= kParamCount) {
        text.fixed(0.0, 2);
        return;
    }
    const float x = loadParam(params, index);
    // The curves get the clamped value, while the percent texts and the on/off thresholds use the
    // stored one.
    const float c = clampUnit(x);
    if (isPercent(index)) {
        text.fixed(static_cast<double>(100.0f * x), 0).text("%");
        return;
    }
    switch (index) {
    case DrvMode:
        text.text(kDriveModes[choiceIndex(x, kDriveModeCount)]);
        break;
    case CrsMode:
        text.text(kCrushModes[choiceIndex(x, kCrushModeCount)]);
        break;
    case DiveSyn:
        text.text(kDiveSyncModes[choiceIndex(x, kDiveSyncCount)]);
        break;
    case FltMode:
        text.text(kFilterModes[choiceIndex(x, kFilterModeCount)]);
        break;
    case DiveTrg:
        text.text(x >= 0.5f ? "SLAM" : "READY");
        break;
    case Bypass:
        text.text(x >= 0.5f ? "BYPASS" : "ACTIVE");
        break;
    case Gate:
        if (x <= curves::kGateOffBelow)
            text.text("OFF");
        else
            text.fixed(static_cast<double>(curves::gateThresholdDb(c)), 1).text(" dB");
        break;
    case PreTone: {
        float t = (x - 0.5f) * 200.0f;
        // Values this near the centre read as zero: x = 0.497 gives -0.6, which would otherwise
        // round to -1.
        if (std::fabs(t) < 1.0f) t = 0.0f;
        text.fixed(static_cast<double>(t), 0, true).text("%");
        break;
    }
    case Bits:
        text.fixed(static_cast<double>(curves::bitDepth(c)), 1).text(" bit");
        break;
    case Rate: {
        const float hz = curves::reducerRateHz(c);
        // From 10000 Hz up the text changes to kHz with one decimal: 12000 reads "12.0 kHz", 9000
        // reads "9000 Hz".
        if (hz >= 10000.0f)
            text.fixed(static_cast<double>(hz * 0.001f), 1).text(" kHz");
        else
            text.fixed(static_cast<double>(hz), 0).text(" Hz");
        break;
    }
    case DiveSt: {
        float s = curves::diveSemitones(c);
        if (std::fabs(s) < 0.1f) s = 0.0f;
        text.fixed(static_cast<double>(s), 1, true).text(" st");
        break;
    }
    case DiveSpd:
        // The same stored value picks a note length when synced and a time in milliseconds
        // otherwise.
        if (diveSpeedIsSynced(params))
            text.text(kSyncLengths[syncIndex(x)]);
        else
            text.fixed(static_cast<double>(curves::diveMilliseconds(c)), 0).text(" ms");
        break;
    case CutHz: {
        const float hz = curves::cutoffHz(c);
        if (hz >= 1000.0f)
            text.fixed(static_cast<double>(hz * 0.001f), 2).text(" kHz");
        else
            text.fixed(static_cast<double>(hz), 0).text(" Hz");
        break;
    }
    case Output: {
        float o = curves::outputDb(c);
        // Anything below 0.05 rounds to zero at one decimal; making it exactly zero avoids a
        // signed zero such as "-0.0".
        if (std::fabs(o) < 0.05f) o = 0.0f;
        text.fixed(static_cast<double>(o), 1, true).text(" dB");
        break;
    }
    default:
        text.fixed(0.0, 2);
        break;
    }
}

} // namespace

// PreTone is left out although it shows a percent sign: its range runs from -100 to 100, so the
// callers treat it separately.
bool isPercent(int index) {
    switch (index) {
    case Drive:
    case Jitter:
    case AAlias:
    case DiveAmt:
    case DiveCrv:
    case DiveLnk:
    case Sub1Oct:
    case Sub2Oct:
    case OctUp:
    case Reso:
    case SubKeep:
    case Mix:
        return true;
    default:
        return false;
    }
}

const char* parameterName(int index) {
    return index >= 0 && index < kParamCount ? kNames[index] : "Param";
}

void parameterLabel(int index, const ParamValues& params, char* buffer) {
    const char* label = "";
    if (isPercent(index) || index == PreTone) {
        label = "%";
    } else {
        switch (index) {
        case Gate:
        case Output:
            label = "dB";
            break;
        case Bits:
            label = "bit";
            break;
        case Rate:
        case CutHz:
            label = "Hz";
            break;
        case DiveSt:
            label = "st";
            break;
        case DiveSpd:
            // A synced speed displays a note length such as "1/4", which takes no unit.
            label = diveSpeedIsSynced(params) ? "" : "ms";
            break;
        default:
            break;
        }
    }
    std::size_t n = 0;
    for (; n < 7 && label[n] != '\0'; ++n)
        buffer[n] = label[n];
    buffer[n] = '\0';
}

void parameterDisplay(int index, const ParamValues& params, char16_t* buffer) {
    char text[kDisplayBufferUnits] = {};
    displayAscii(index, params, text);
    // Clears all 48 units, and the loop stops at 47, so the text always ends in a zero.
    std::memset(buffer, 0, kDisplayBufferUnits * sizeof(char16_t));
    for (std::size_t i = 0; i + 1 < kDisplayBufferUnits && text[i] != '\0'; ++i)
        buffer[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
}

void parameterDisplayAscii(int index, const ParamValues& params, char* buffer, std::size_t size) {
    if (size == 0) return;
    char16_t wide[kDisplayBufferUnits];
    parameterDisplay(index, params, wide);
    std::size_t n = 0;
    // Keeps one byte for the zero: with size 5, "READY" becomes "READ".
    for (std::size_t i = 0; i + 1 < kDisplayBufferUnits && wide[i] != 0 && n + 1 < size; ++i)
        buffer[n++] = wide[i] < 128 ? static_cast<char>(wide[i]) : ' ';
    buffer[n] = '\0';
}

bool isTypeable(int index) {
    // Relies on Output being the last parameter before Bypass, which this test excludes.
    if (index < 0 || index > Output) return false;
    return index != DrvMode && index != CrsMode && index != DiveTrg && index != DiveSyn &&
           index != FltMode;
}

std::optional<float> typedToNormalised(int index, float v) {
    if (!isTypeable(index)) return std::nullopt;
    // Typing 25 gives 0.25, 150 gives 1 and -5 gives 0. fmax also turns a NaN into 0.
    if (isPercent(index)) return v > 100.0f ? 1.0f : std::fmax(v, 0.0f) / 100.0f;
    switch (index) {
    case Gate:
        // Typing 0 means off, like -72 and below, instead of the loudest threshold. Otherwise -45
        // gives 27 / 54 = 0.5, anything above -18 is held at 1, and -71.9 is raised to 0.02 so
        // that it stays apart from off.
        if (v <= -72.0f || v == 0.0f) return 0.0f;
        return curves::clampTo((v + 72.0f) / 54.0f, 0.02f, 1.0f);
    case PreTone:
        // Maps -100 to 0, 0 to 0.5 and 50 to 0.75.
        return (curves::clampTo(v, -100.0f, 100.0f) + 100.0f) / 200.0f;
    case Bits:
        return curves::bitDepthToNormalised(v);
    case Rate:
        return curves::reducerRateToNormalised(v);
    case DiveSt:
        return curves::diveSemitonesToNormalised(v);
    case DiveSpd:
        return curves::diveMillisecondsToNormalised(v);
    case CutHz:
        return curves::cutoffToNormalised(v);
    case Output:
        return curves::outputDbToNormalised(v);
    // Each typeable parameter is handled above; a new one without its own case would be refused
    // here.
    default:
        return std::nullopt;
    }
}

} // namespace tavren
