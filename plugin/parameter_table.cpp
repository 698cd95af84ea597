#include "plugin/parameter_table.h"

#include "dsp/param_curves.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace tavren {

namespace {

constexpr const char* kNames[kParamCount] = {
    "Drive",   "DrvMode", "Gate",    "PreTone", "Bits",   "Rate",    "Jitter",
    "AAlias",  "CrsMode", "DiveAmt", "DiveTrg", "DiveSt", "DiveSpd", "DiveSyn",
    "DiveCrv", "DiveLnk", "Sub1Oct", "Sub2Oct", "OctUp",  "CutHz",   "Reso",
    "FltMode", "SubKeep", "Mix",     "Output",  "Bypass",
};

constexpr const char* kDriveModes[] = {"TUBE", "FOLD", "DIODE", "RECT"};
constexpr const char* kCrushModes[] = {"LINEAR", "MU-LAW", "ASYM"};
constexpr const char* kDiveSyncModes[] = {"MS", "SYNC", "AUTO"};
constexpr const char* kFilterModes[] = {"LP24", "BP12", "HP12", "FORMANT"};
constexpr const char* kSyncLengths[] = {"1/8", "1/4", "1/2", "1 BAR", "2 BAR"};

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

bool diveSpeedIsSynced(const ParamValues& params) {
    return choiceIndex(loadParam(params, DiveSyn), kDiveSyncCount) == DiveSyncTempo;
}

// Formats an ASCII display text; every text of the table is ASCII.
template <class... Args>
void format(char (&text)[kDisplayBufferUnits], const char* fmt, Args... args) {
    std::snprintf(text, sizeof(text), fmt, args...);
}

void displayAscii(int index, const ParamValues& params, char (&text)[kDisplayBufferUnits]) {
    if (index < 0 || index >= kParamCount) {
        format(text, "%.2f", 0.0);
        return;
    }
    const float x = loadParam(params, index);
    const float c = clampUnit(x);
    if (isPercent(index)) {
        format(text, "%.0f%%", static_cast<double>(100.0f * x));
        return;
    }
    switch (index) {
    case DrvMode:
        format(text, "%s", kDriveModes[choiceIndex(x, kDriveModeCount)]);
        break;
    case CrsMode:
        format(text, "%s", kCrushModes[choiceIndex(x, kCrushModeCount)]);
        break;
    case DiveSyn:
        format(text, "%s", kDiveSyncModes[choiceIndex(x, kDiveSyncCount)]);
        break;
    case FltMode:
        format(text, "%s", kFilterModes[choiceIndex(x, kFilterModeCount)]);
        break;
    case DiveTrg:
        format(text, "%s", x >= 0.5f ? "SLAM" : "READY");
        break;
    case Bypass:
        format(text, "%s", x >= 0.5f ? "BYPASS" : "ACTIVE");
        break;
    case Gate:
        if (x <= curves::kGateOffBelow)
            format(text, "%s", "OFF");
        else
            format(text, "%.1f dB", static_cast<double>(curves::gateThresholdDb(c)));
        break;
    case PreTone: {
        float t = (x - 0.5f) * 200.0f;
        if (std::fabs(t) < 1.0f) t = 0.0f;
        format(text, "%+.0f%%", static_cast<double>(t));
        break;
    }
    case Bits:
        format(text, "%.1f bit", static_cast<double>(curves::bitDepth(c)));
        break;
    case Rate: {
        const float hz = curves::reducerRateHz(c);
        if (hz >= 10000.0f)
            format(text, "%.1f kHz", static_cast<double>(hz * 0.001f));
        else
            format(text, "%.0f Hz", static_cast<double>(hz));
        break;
    }
    case DiveSt: {
        float s = curves::diveSemitones(c);
        if (std::fabs(s) < 0.1f) s = 0.0f;
        format(text, "%+.1f st", static_cast<double>(s));
        break;
    }
    case DiveSpd:
        if (diveSpeedIsSynced(params))
            format(text, "%s", kSyncLengths[syncIndex(x)]);
        else
            format(text, "%.0f ms", static_cast<double>(curves::diveMilliseconds(c)));
        break;
    case CutHz: {
        const float hz = curves::cutoffHz(c);
        if (hz >= 1000.0f)
            format(text, "%.2f kHz", static_cast<double>(hz * 0.001f));
        else
            format(text, "%.0f Hz", static_cast<double>(hz));
        break;
    }
    case Output: {
        float o = curves::outputDb(c);
        if (std::fabs(o) < 0.05f) o = 0.0f;
        format(text, "%+.1f dB", static_cast<double>(o));
        break;
    }
    default:
        format(text, "%.2f", 0.0);
        break;
    }
}

} // namespace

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
    std::memset(buffer, 0, kDisplayBufferUnits * sizeof(char16_t));
    for (std::size_t i = 0; i + 1 < kDisplayBufferUnits && text[i] != '\0'; ++i)
        buffer[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
}

void parameterDisplayAscii(int index, const ParamValues& params, char* buffer, std::size_t size) {
    if (size == 0) return;
    char16_t wide[kDisplayBufferUnits];
    parameterDisplay(index, params, wide);
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < kDisplayBufferUnits && wide[i] != 0 && n + 1 < size; ++i)
        buffer[n++] = wide[i] < 128 ? static_cast<char>(wide[i]) : ' ';
    buffer[n] = '\0';
}

bool isTypeable(int index) {
    if (index < 0 || index > Output) return false;
    return index != DrvMode && index != CrsMode && index != DiveTrg && index != DiveSyn &&
           index != FltMode;
}

std::optional<float> typedToNormalised(int index, float v) {
    if (!isTypeable(index)) return std::nullopt;
    if (isPercent(index)) return v > 100.0f ? 1.0f : std::fmax(v, 0.0f) / 100.0f;
    switch (index) {
    case Gate:
        if (v <= -72.0f || v == 0.0f) return 0.0f;
        return curves::clampTo((v + 72.0f) / 54.0f, 0.02f, 1.0f);
    case PreTone:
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
    default:
        return std::nullopt;
    }
}

} // namespace tavren
