#include "tools/render/plugin_state.h"

#include "dsp/params.h"
#include "plugin/parameter_table.h"
#include "tools/render/render_error.h"
#include "tools/render/typed_value.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace tavren::render {

namespace {

// The parameters that are set by choosing, with the number of steps they offer. A step i is
// stored as i / (count - 1): i/3 for the four-way choices, i * 0.5 for the three-way ones.
struct ChoiceParameter {
    int index;
    int count;
};

constexpr ChoiceParameter kChoices[] = {
    {DrvMode, kDriveModeCount}, {CrsMode, kCrushModeCount},  {DiveTrg, 2},
    {DiveSyn, kDiveSyncCount},  {FltMode, kFilterModeCount}, {Bypass, 2},
};

// The five tempo-synchronised lengths of DiveSpd; the middle of each step's range selects it.
constexpr int kSyncLengthCount = 5;

float choiceStep(int i, int count) {
    return static_cast<float>(i) / static_cast<float>(count - 1);
}

struct TypedSetting {
    float normalised;
    bool clamped;
};

float syncStep(int i) {
    return (static_cast<float>(i) + 0.5f) / static_cast<float>(kSyncLengthCount);
}

// Case, spaces, hyphens and underscores do not matter when a name is typed: "mulaw" is MU-LAW,
// "1bar" is 1 BAR.
std::string folded(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '-' && c != '_')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool endsWithIgnoringCase(const std::string& text, const std::string& suffix) {
    return !suffix.empty() && text.size() > suffix.size() &&
           sameIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string quoted(const ParameterSetting& s) {
    return "--set " + s.name + "=" + s.value;
}

int parameterIndex(host::HostedPlugin& plugin, const std::string& name) {
    const int count = plugin.effect()->numParams;
    for (int i = 0; i < count; ++i)
        if (sameIgnoringCase(plugin.text(vst::effGetParamName, i), name)) return i;
    throw RenderError("unknown parameter '" + name + "' (--list-params shows them)");
}

const ChoiceParameter* choiceOf(int index) {
    for (const ChoiceParameter& c : kChoices)
        if (c.index == index) return &c;
    return nullptr;
}

// The display text of parameter index at value, leaving the parameter as it was.
std::string displayAt(host::HostedPlugin& plugin, int index, float value) {
    const float saved = plugin.getParameter(index);
    plugin.setParameter(index, value);
    std::string text = plugin.text(vst::effGetParamDisplay, index);
    plugin.setParameter(index, saved);
    return text;
}

float resolveChoice(host::HostedPlugin& plugin, const ChoiceParameter& choice,
                    const ParameterSetting& setting) {
    std::vector<std::string> names;
    for (int i = 0; i < choice.count; ++i) {
        names.push_back(displayAt(plugin, choice.index, choiceStep(i, choice.count)));
        if (folded(names.back()) == folded(setting.value)) return choiceStep(i, choice.count);
    }
    // A choice may also be given by its number, counted from 0.
    if (const std::optional<double> n = parseNumber(setting.value))
        if (*n >= 0.0 && *n < choice.count && *n == static_cast<int>(*n))
            return choiceStep(static_cast<int>(*n), choice.count);
    std::string list;
    for (const std::string& n : names)
        list += (list.empty() ? "" : ", ") + n;
    throw RenderError(quoted(setting) + ": not one of " + list);
}

// DiveSpd shows note lengths while DiveSyn is in SYNC; those texts select a length directly.
std::optional<float> syncLength(host::HostedPlugin& plugin, const std::string& value) {
    const float savedSync = plugin.getParameter(DiveSyn);
    plugin.setParameter(DiveSyn, choiceStep(DiveSyncTempo, kDiveSyncCount));
    std::optional<float> found;
    for (int i = 0; i < kSyncLengthCount && !found; ++i)
        if (folded(displayAt(plugin, DiveSpd, syncStep(i))) == folded(value)) found = syncStep(i);
    plugin.setParameter(DiveSyn, savedSync);
    return found;
}

// The display text of a parameter with its unit, as a producer reads it: "16.0 bit", "100%".
std::string shownValue(host::HostedPlugin& plugin, int index) {
    std::string text = plugin.text(vst::effGetParamDisplay, index);
    const std::string label = plugin.text(vst::effGetParamLabel, index);
    const bool numeric =
        std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    if (numeric && !label.empty() && !endsWithIgnoringCase(" " + text, label)) text += " " + label;
    return text;
}

// A number in the parameter's base unit, or followed by one of the units it takes ("-3dB",
// "50 %", "6.5 bits", "2.5kHz", "8k", "1.2 s"), or a raw normalised value followed by "n".
TypedSetting resolveTyped(host::HostedPlugin& plugin, int index, const ParameterSetting& setting) {
    const std::optional<TypedNumber> typed = splitTypedNumber(setting.value);
    if (typed && typed->unit.size() == 1 && (typed->unit[0] == 'n' || typed->unit[0] == 'N')) {
        if (typed->number < 0.0 || typed->number > 1.0)
            throw RenderError(quoted(setting) + ": a normalised value lies in 0..1");
        return {static_cast<float>(typed->number), false};
    }
    std::string label = plugin.text(vst::effGetParamLabel, index);
    if (index == DiveSpd) label = "ms"; // typed in milliseconds whatever DiveSyn shows
    const std::optional<double> scale = typed ? unitScale(label, typed->unit) : std::nullopt;
    if (!scale)
        throw RenderError(quoted(setting) + ": not a number" +
                          (label.empty()
                               ? std::string()
                               : " (" + setting.name + " takes " + acceptedUnits(label) + ")"));
    const auto v = static_cast<float>(typed->number * *scale);
    const std::optional<float> normalised = typedToNormalised(index, v);
    if (!normalised) throw RenderError(quoted(setting) + ": this parameter cannot be typed");
    // The conversion clamps to the parameter's range, which some curves run backwards (16 bit
    // and 44.1 kHz lie at 0). A value at an end that stays there when nudged either way was
    // outside the range; the end itself moves one way. The gate's lowest setting is OFF, which
    // every threshold at or below -72 dB selects on purpose.
    const float nudge = 1e-4f * std::max(1.0f, std::fabs(v));
    const bool atEnd = *normalised <= 0.0f || *normalised >= 1.0f;
    const bool clamped = atEnd && !(index == Gate && *normalised <= 0.0f) &&
                         typedToNormalised(index, v - nudge) == *normalised &&
                         typedToNormalised(index, v + nudge) == *normalised;
    return {*normalised, clamped};
}

} // namespace

int findProgram(host::HostedPlugin& plugin, const std::string& text) {
    const int count = plugin.effect()->numPrograms;
    const bool allDigits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
    if (allDigits) {
        if (text.size() <= 4) {
            const int n = std::stoi(text);
            if (n < count) return n;
        }
    } else {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.push_back(plugin.text(vst::effGetProgramNameIndexed, i));
        for (int i = 0; i < count; ++i)
            if (names[static_cast<std::size_t>(i)] == text) return i;
        for (int i = 0; i < count; ++i)
            if (sameIgnoringCase(names[static_cast<std::size_t>(i)], text)) return i;
    }
    throw RenderError("unknown program '" + text + "' (--list-programs shows them)");
}

ResolvedSetting resolveSetting(host::HostedPlugin& plugin, const ParameterSetting& setting) {
    const int index = parameterIndex(plugin, setting.name);
    if (setting.value.empty()) throw RenderError(quoted(setting) + ": no value");
    if (const ChoiceParameter* choice = choiceOf(index))
        return {index, resolveChoice(plugin, *choice, setting)};
    if (index == DiveSpd)
        if (const std::optional<float> length = syncLength(plugin, setting.value))
            return {index, *length, false, true};
    const TypedSetting typed = resolveTyped(plugin, index, setting);
    return {index, typed.normalised, typed.clamped};
}

std::string chunkArgument(const std::string& argument) {
    if (argument.empty() || argument[0] != '@') return argument;
    const std::string path = argument.substr(1);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RenderError("cannot read the chunk file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    std::string chunk = text.str();
    while (!chunk.empty() && (chunk.back() == '\n' || chunk.back() == '\r'))
        chunk.pop_back();
    return chunk;
}

void applyState(host::HostedPlugin& plugin, const RenderOptions& options, std::FILE* notes) {
    if (options.program)
        plugin.dispatch(vst::effSetProgram, 0, findProgram(plugin, *options.program));
    if (options.chunk) {
        const std::string chunk = chunkArgument(*options.chunk);
        if (chunk.empty() || !plugin.setChunk(chunk))
            throw RenderError("the plug-in did not accept the state chunk '" + chunk.substr(0, 40) +
                              (chunk.size() > 40 ? "...'" : "'"));
    }
    const ParameterSetting* noteLength = nullptr; // the last DiveSpd, when it is a note length
    const ParameterSetting* syncChoice = nullptr; // the last DiveSyn
    for (const ParameterSetting& setting : options.settings) {
        const ResolvedSetting resolved = resolveSetting(plugin, setting);
        plugin.setParameter(resolved.index, resolved.normalised);
        if (resolved.index == DiveSpd) noteLength = resolved.noteLength ? &setting : nullptr;
        if (resolved.index == DiveSyn) syncChoice = &setting;
        if (resolved.clamped)
            std::fprintf(notes,
                         "tavrengrind-render: warning: %s is outside the range of %s; "
                         "using %s\n",
                         quoted(setting).c_str(), setting.name.c_str(),
                         shownValue(plugin, resolved.index).c_str());
    }
    // A note length only means something in SYNC, so it asks for SYNC, before or after it.
    const float sync = choiceStep(DiveSyncTempo, kDiveSyncCount);
    if (noteLength != nullptr &&
        plugin.text(vst::effGetParamDisplay, DiveSyn) != displayAt(plugin, DiveSyn, sync)) {
        if (syncChoice != nullptr)
            throw RenderError(quoted(*noteLength) + " is a note length, which " +
                              quoted(*syncChoice) + " does not use (DiveSyn=SYNC does)");
        plugin.setParameter(DiveSyn, sync);
        std::fprintf(notes, "tavrengrind-render: %s is a note length: DiveSyn set to %s\n",
                     quoted(*noteLength).c_str(), shownValue(plugin, DiveSyn).c_str());
    }
}

void printPrograms(host::HostedPlugin& plugin, std::FILE* out) {
    for (int i = 0; i < plugin.effect()->numPrograms; ++i)
        std::fprintf(out, "%2d  %s\n", i, plugin.text(vst::effGetProgramNameIndexed, i).c_str());
}

void printParameters(host::HostedPlugin& plugin, std::FILE* out) {
    for (int i = 0; i < plugin.effect()->numParams; ++i)
        std::fprintf(out, "%2d  %-8s %-12s %-4s %.6f\n", i,
                     plugin.text(vst::effGetParamName, i).c_str(),
                     plugin.text(vst::effGetParamDisplay, i).c_str(),
                     plugin.text(vst::effGetParamLabel, i).c_str(),
                     static_cast<double>(plugin.getParameter(i)));
}

} // namespace tavren::render
