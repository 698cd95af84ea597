#include "lv2_shell/port_units.h"

#include "dsp/param_curves.h"
#include "plugin/parameter_table.h"

#include <cmath>
#include <iterator>

namespace tavren::lv2 {

namespace {

constexpr const char* kDriveModes[] = {"TUBE", "FOLD", "DIODE", "RECT"};
constexpr const char* kCrushModes[] = {"LINEAR", "MU-LAW", "ASYM"};
constexpr const char* kDiveSyncModes[] = {"MS", "SYNC", "AUTO"};
constexpr const char* kFilterModes[] = {"LP24", "BP12", "HP12", "FORMANT"};
static_assert(std::size(kDriveModes) == kDriveModeCount);
static_assert(std::size(kCrushModes) == kCrushModeCount);
static_assert(std::size(kDiveSyncModes) == kDiveSyncCount);
static_assert(std::size(kFilterModes) == kFilterModeCount);

constexpr const char* kPercent = "http://lv2plug.in/ns/extensions/units#pc";
constexpr const char* kDb = "http://lv2plug.in/ns/extensions/units#db";
constexpr const char* kHz = "http://lv2plug.in/ns/extensions/units#hz";
constexpr const char* kMs = "http://lv2plug.in/ns/extensions/units#ms";
constexpr const char* kSemitones = "http://lv2plug.in/ns/extensions/units#semitone12TET";
constexpr const char* kBits = "urn:tavrenaudio:units#bit";

using K = PortKind;

// clang-format off
const ControlPortInfo kPorts[kParamCount] = {
    {"drive",   kPercent,   0,     100,   K::Continuous, {}},
    {"drvmode", "",         0,     3,     K::Integer,    kDriveModes},
    {"gate",    kDb,        -72,   -18,   K::Continuous, {}},
    {"pretone", kPercent,   -100,  100,   K::Continuous, {}},
    {"bits",    kBits,      1,     16,    K::Continuous, {}},
    {"rate",    kHz,        180,   44100, K::Continuous, {}},
    {"jitter",  kPercent,   0,     100,   K::Continuous, {}},
    {"aalias",  kPercent,   0,     100,   K::Continuous, {}},
    {"crsmode", "",         0,     2,     K::Integer,    kCrushModes},
    {"diveamt", kPercent,   0,     100,   K::Continuous, {}},
    {"divetrg", "",         0,     1,     K::Toggle,     {}},
    {"divest",  kSemitones, -24,   12,    K::Continuous, {}},
    {"divespd", kMs,        60,    2400,  K::Continuous, {}},
    {"divesyn", "",         0,     2,     K::Integer,    kDiveSyncModes},
    {"divecrv", kPercent,   0,     100,   K::Continuous, {}},
    {"divelnk", kPercent,   0,     100,   K::Continuous, {}},
    {"sub1oct", kPercent,   0,     100,   K::Continuous, {}},
    {"sub2oct", kPercent,   0,     100,   K::Continuous, {}},
    {"octup",   kPercent,   0,     100,   K::Continuous, {}},
    {"cuthz",   kHz,        60,    18000, K::Continuous, {}},
    {"reso",    kPercent,   0,     100,   K::Continuous, {}},
    {"fltmode", "",         0,     3,     K::Integer,    kFilterModes},
    {"subkeep", kPercent,   0,     100,   K::Continuous, {}},
    {"mix",     kPercent,   0,     100,   K::Continuous, {}},
    {"output",  kDb,        -18,   12,    K::Continuous, {}},
    {"enabled", "",         0,     1,     K::Enabled,    {}},
};
// clang-format on

// A mode's number as the factory programs and the editor store it: 0, 1/(n-1), ..., 1.
float choiceToNormalised(float portValue, int count) {
    const int step = static_cast<int>(std::lround(portValue));
    return static_cast<float>(step) / static_cast<float>(count - 1);
}

// The display value of a normalised value, in the same curves the editor's read-outs use; only a
// starting point for normalisedToPort's search.
double displayValue(int index, float n) {
    switch (index) {
    case DrvMode:
    case FltMode:
        return choiceIndex(n, kDriveModeCount);
    case CrsMode:
    case DiveSyn:
        return choiceIndex(n, kCrushModeCount);
    case DiveTrg:
        return n >= 0.5f ? 1.0 : 0.0;
    case Bypass:
        return n >= 0.5f ? 0.0 : 1.0;
    case Gate:
        return n <= 0.0f ? -72.0 : 54.0 * static_cast<double>(n) - 72.0;
    case PreTone:
        return 200.0 * static_cast<double>(n) - 100.0;
    case Bits:
        return static_cast<double>(curves::bitDepth(n));
    case Rate:
        return static_cast<double>(curves::reducerRateHz(n));
    case DiveSt:
        return static_cast<double>(curves::diveSemitones(n));
    case DiveSpd:
        return static_cast<double>(curves::diveMilliseconds(n));
    case CutHz:
        return static_cast<double>(curves::cutoffHz(n));
    case Output:
        return static_cast<double>(curves::outputDb(n));
    default:
        return 100.0 * static_cast<double>(n);
    }
}

// The chunk keeps six decimals of a normalised value, and the factory programs designed in
// normalised values have no more; a port value is read to that grid, so that both reach the
// engine bit for bit as the VST 2.4 library has them. (A step of a millionth is far below what
// any knob or automation lane can show.)
float onChunkGrid(double normalised) {
    if (!(normalised > 0.0)) return 0.0f;
    if (normalised >= 1.0) return 1.0f;
    return static_cast<float>(std::round(normalised * 1e6) / 1e6);
}

// Whether the port value is what a number typed with at most two decimals reads as.
bool isTypedWithTwoDecimals(float u) {
    const double hundredths = std::nearbyint(static_cast<double>(u) * 100.0);
    return static_cast<float>(hundredths / 100.0) == u;
}

// The display value with as few decimals as will do ("16" rather than "15.999996"), so that a
// host shows the designed values as they were designed; none when no rounding of it is exact.
std::optional<float> shortestPortValue(int index, float normalised) {
    const ControlPortInfo& port = kPorts[index];
    const double display = displayValue(index, normalised);
    for (double scale = 1.0; scale <= 1e6; scale *= 10.0) {
        const auto rounded = static_cast<float>(std::round(display * scale) / scale);
        if (rounded >= port.minimum && rounded <= port.maximum &&
            portToNormalised(index, rounded) == normalised)
            return rounded;
    }
    return std::nullopt;
}

} // namespace

const ControlPortInfo& controlPortInfo(int index) {
    return kPorts[index < 0 ? 0 : (index >= kParamCount ? kParamCount - 1 : index)];
}

float portToNormalised(int index, float portValue) {
    if (index < 0 || index >= kParamCount) return 0.0f;
    const ControlPortInfo& port = kPorts[index];
    const float u = std::isnan(portValue) ? port.minimum
                                          : curves::clampTo(portValue, port.minimum, port.maximum);
    const double v = static_cast<double>(u);
    switch (index) {
    case DrvMode:
    case CrsMode:
    case DiveSyn:
    case FltMode:
        return choiceToNormalised(u, static_cast<int>(port.choices.size()));
    case DiveTrg:
        return u >= 0.5f ? 1.0f : 0.0f;
    case Bypass:
        // lv2:enabled is the inverse of bypass: 1 runs the effect.
        return u >= 0.5f ? 0.0f : 1.0f;
    case Gate:
        return onChunkGrid((v + 72.0) / 54.0);
    case PreTone:
        return onChunkGrid((v + 100.0) / 200.0);
    default:
        break;
    }
    if (isPercent(index)) return onChunkGrid(v / 100.0);
    // A designed value ("6800 Hz", "6.8 bit") reads as the editor's value entry reads it, which
    // is how the factory programs were computed; any other value is one of the chunk's steps.
    if (isTypedWithTwoDecimals(u)) return sanitizeParam(typedToNormalised(index, u).value_or(0.0f));
    switch (index) {
    case Bits:
        return onChunkGrid(std::pow((16.0 - v) / 15.0, 1.0 / 0.72));
    case Rate:
        return onChunkGrid(std::log(v / 44100.0) / std::log(180.0 / 44100.0));
    case DiveSt:
        return onChunkGrid((v + 24.0) / 36.0);
    case DiveSpd:
        return onChunkGrid(std::log(v / 60.0) / std::log(40.0));
    case CutHz:
        return onChunkGrid(std::log(v / 60.0) / std::log(300.0));
    case Output:
        return onChunkGrid((v + 18.0) / 30.0);
    default:
        return 0.0f;
    }
}

std::optional<float> normalisedToPort(int index, float normalised) {
    if (index < 0 || index >= kParamCount) return std::nullopt;
    if (const std::optional<float> shortest = shortestPortValue(index, normalised)) return shortest;
    const ControlPortInfo& port = kPorts[index];
    const double display = displayValue(index, normalised);
    const float start = curves::clampTo(static_cast<float>(display), port.minimum, port.maximum);
    // The curves round twice on the way (in the display value and back), so the exact port value
    // sits within a few steps of the float grid around the display value; both directions are
    // tried, nearest first.
    constexpr int kSearchSteps = 4096;
    float up = start;
    float down = start;
    for (int step = 0; step <= kSearchSteps; ++step) {
        if (up <= port.maximum && portToNormalised(index, up) == normalised) return up;
        if (down >= port.minimum && portToNormalised(index, down) == normalised) return down;
        up = std::nextafter(up, port.maximum + 1.0f);
        down = std::nextafter(down, port.minimum - 1.0f);
    }
    return std::nullopt;
}

float portValueNear(int index, float normalised) {
    if (index < 0 || index >= kParamCount) return 0.0f;
    if (const std::optional<float> shortest = shortestPortValue(index, normalised))
        return *shortest;
    const ControlPortInfo& port = kPorts[index];
    return curves::clampTo(static_cast<float>(displayValue(index, normalised)), port.minimum,
                           port.maximum);
}

} // namespace tavren::lv2
