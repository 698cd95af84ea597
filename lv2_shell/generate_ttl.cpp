// Writes the bundle's descriptions from the same parameter and program tables the plug-in runs
// on: manifest.ttl, TavrenGrind.ttl (the plug-in, its ports and its editor UI) and presets.ttl
// (the factory programs). Every default and preset value is the port value that the plug-in turns
// back into the program's normalised value exactly; when there is none, nothing is written and the
// build stops.
//
//   tavrengrind-lv2-ttl OUTPUT_FOLDER BINARY_NAME UI_BINARY_NAME
#include "dsp/params.h"
#include "lv2_shell/port_units.h"
#include "lv2_shell/ui_messages.h"
#include "lv2_shell/uris.h"
#include "plugin/parameter_table.h"
#include "plugin/programs.h"
#include "product/product_names.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tavren;
using namespace tavren::lv2;

// Thrown by portValue and caught in main; what names the default or program and the parameter that
// has no exact port value.
struct MissingPortValue {
    std::string what;
};

// The shortest text that reads back as the same float, in Turtle's decimal form whatever the
// locale.
std::string number(float value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof(text), value);
    // to_chars writes no closing zero, so the string's end comes from result.ptr.
    std::string s(text, result.ptr);
    // A bare "20" would be an integer in Turtle, so it becomes "20.0". Text that already has a
    // period or an exponent, such as "0.5" or "1e+05", is left alone.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// Only quotes and backslashes are escaped. A line break would pass through and end the Turtle
// string wrongly, so names must be single-line.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Defaults and preset values both go through here, so neither can reach a file as a rounded
// approximation: a value without an exact counterpart throws instead.
std::string portValue(int index, float normalised, const std::string& context) {
    const std::optional<float> value = normalisedToPort(index, normalised);
    if (!value) throw MissingPortValue{context + ": " + parameterName(index)};
    return number(*value);
}

// Counts from one with two digits, so program 0 ends in "01". The angle brackets are part of the
// result. Manifest and presets both call this, which keeps the two files speaking of the same
// preset.
std::string presetUri(int program) {
    char suffix[16];
    std::snprintf(suffix, sizeof(suffix), "%02d", program + 1);
    return std::string("<") + kPresetUriPrefix + suffix + ">";
}

// Each of the three files is parsed by itself, so each starts with this block. A prefix used
// anywhere below must be declared here.
const char* kPrefixes = R"(@prefix atom: <http://lv2plug.in/ns/ext/atom#> .
@prefix doap: <http://usefulinc.com/ns/doap#> .
@prefix foaf: <http://xmlns.com/foaf/0.1/> .
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix midi: <http://lv2plug.in/ns/ext/midi#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
@prefix rsz: <http://lv2plug.in/ns/ext/resize-port#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
@prefix time: <http://lv2plug.in/ns/ext/time#> .
@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .
@prefix units: <http://lv2plug.in/ns/extensions/units#> .
@prefix urid: <http://lv2plug.in/ns/ext/urid#> .

)";

// A host reads the manifest to learn what the bundle holds and follows rdfs:seeAlso for the
// details. The file names given there must therefore be those main writes, and each preset must be
// listed here to be found.
std::string manifest(const std::string& binary, const std::string& uiBinary,
                     const std::vector<ProgramRecord>& programs) {
    std::ostringstream out;
    out << kPrefixes;
    out << "<" << kPluginUri << ">\n    a lv2:Plugin ;\n    lv2:binary <" << binary
        << "> ;\n    rdfs:seeAlso <" << product::kName << ".ttl> .\n";
    out << "\n<" << kUiUri << ">\n    a ui:X11UI ;\n    ui:binary <" << uiBinary
        << "> ;\n    rdfs:seeAlso <" << product::kName << ".ttl> .\n";
    for (std::size_t p = 0; p < programs.size(); ++p)
        out << "\n"
            << presetUri(static_cast<int>(p)) << "\n    a pset:Preset ;\n    lv2:appliesTo <"
            << kPluginUri << "> ;\n    rdfs:label " << quoted(programs[p].name)
            << " ;\n    rdfs:seeAlso <presets.ttl> .\n";
    return out.str();
}

// Writes the inside of one port's brackets; the caller writes the brackets. The last fixed
// property, the maximum, ends without a semicolon, and each optional one puts " ;" before itself,
// so the list closes properly whichever of them follow.
void controlPort(std::ostringstream& out, int index, float defaultValue) {
    const ControlPortInfo& port = controlPortInfo(index);
    out << "        a lv2:InputPort , lv2:ControlPort ;\n";
    out << "        lv2:index " << index << " ;\n";
    out << "        lv2:symbol \"" << port.symbol << "\" ;\n";
    // The bypass port is named for its reversed sense: as lv2:enabled, 1 means the effect runs and
    // 0 means it is bypassed.
    out << "        lv2:name " << quoted(index == Bypass ? "Enabled" : parameterName(index))
        << " ;\n";
    out << "        lv2:default " << portValue(index, defaultValue, "default") << " ;\n";
    out << "        lv2:minimum " << number(port.minimum) << " ;\n";
    out << "        lv2:maximum " << number(port.maximum);
    // An empty unit text means no unit. The first character is read without a null test, so
    // unitUri must always point to text.
    if (port.unitUri[0] != '\0') out << " ;\n        units:unit <" << port.unitUri << ">";
    switch (port.kind) {
    case PortKind::Integer:
        out << " ;\n        lv2:portProperty lv2:integer , lv2:enumeration";
        // A choice's value is its position in the list, so the third choice is written as 2.0.
        // Reordering the choices changes what stored values mean.
        for (std::size_t c = 0; c < port.choices.size(); ++c)
            out << " ;\n        lv2:scalePoint [ rdfs:label " << quoted(port.choices[c])
                << " ; rdf:value " << number(static_cast<float>(c)) << " ]";
        break;
    case PortKind::Toggle:
        out << " ;\n        lv2:portProperty lv2:toggled";
        break;
    case PortKind::Enabled:
        // The host's bypass switch: 0 bypasses through the plug-in's own cross-fade.
        out << " ;\n        lv2:designation lv2:enabled ;\n        lv2:portProperty lv2:toggled";
        break;
    case PortKind::Continuous:
        // Among the continuous ports only the gate has a named point: a host can show "OFF" in
        // place of the number at -72.
        if (index == Gate)
            out << " ;\n        lv2:scalePoint [ rdfs:label \"OFF\" ; rdf:value -72.0 ]";
        break;
    }
    out << "\n";
}

// Symbol and name are written without escaping, so callers must pass plain text. The symbol is how
// hosts and presets refer to a port, so it has to be unique within the plug-in and stay the same
// between releases.
void audioPort(std::ostringstream& out, int index, bool input, const char* symbol,
               const char* name) {
    out << "        a lv2:" << (input ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n"
        << "        lv2:index " << index << " ;\n        lv2:symbol \"" << symbol
        << "\" ;\n        lv2:name \"" << name << "\"\n";
}

// The editor in the host's parent window, pumped from the host's idle calls; the zoom asks the
// host for the new size, and a knob's gesture is told as a touch where the host listens.
void uiDescription(std::ostringstream& out, const std::string& uiBinary) {
    // A complete statement with its own final period, so it has to stand outside the plug-in's
    // description. The notification names its port by symbol: "feed" must match the output port
    // written in pluginDescription, or the editor would get no events from it.
    out << "<" << kUiUri << ">\n    a ui:X11UI ;\n    ui:binary <" << uiBinary << "> ;\n"
        << "    lv2:requiredFeature ui:parent , urid:map , ui:idleInterface ;\n"
        << "    lv2:optionalFeature ui:resize , ui:touch ;\n"
        << "    lv2:extensionData ui:idleInterface ;\n"
        << "    ui:portNotification [\n        ui:plugin <" << kPluginUri << "> ;\n"
        << "        lv2:symbol \"feed\" ;\n        ui:protocol atom:eventTransfer\n    ] .\n\n";
}

std::string pluginDescription(const std::vector<ProgramRecord>& programs,
                              const std::string& uiBinary) {
    std::ostringstream out;
    out << kPrefixes;
    // A unit defined by the bundle itself, with %f as the place where a host puts the value.
    out << "<urn:tavrenaudio:units#bit>\n    a units:Unit ;\n    rdfs:label \"bit\" ;\n"
           "    units:symbol \"bit\" ;\n    units:render \"%f bit\" .\n\n";
    uiDescription(out, uiBinary);
    out << "<" << kPluginUri << ">\n    a lv2:Plugin , lv2:DistortionPlugin ;\n";
    out << "    doap:name " << quoted(product::kName) << " ;\n";
    out << "    doap:maintainer [ foaf:name " << quoted(product::kVendor) << " ] ;\n";
    out << "    lv2:optionalFeature urid:map ;\n";
    out << "    lv2:extensionData state:interface ;\n";
    out << "    ui:ui <" << kUiUri << "> ;\n";
    out << "    lv2:port [\n";
    // Control ports take the indices from 0 up in parameter order. Audio ports always follow, so
    // the separator after each one needs no exception for the last.
    for (int i = 0; i < kParamCount; ++i) {
        // The default is a normalised value taken from the program table, and controlPort converts
        // it to port units.
        controlPort(out, i, programDefault(programs, i));
        out << "    ] , [\n";
    }
    // The remaining indices come from the named constants. LV2 wants port indices without gaps or
    // repeats, so these constants have to continue where the parameters end.
    audioPort(out, kAudioInLeft, true, "in_l", "In L");
    out << "    ] , [\n";
    audioPort(out, kAudioInRight, true, "in_r", "In R");
    out << "    ] , [\n";
    audioPort(out, kAudioOutLeft, false, "out_l", "Out L");
    out << "    ] , [\n";
    audioPort(out, kAudioOutRight, false, "out_r", "Out R");
    out << "    ] , [\n";
    // One port takes both MIDI and the host's time position. lv2:control marks it as the port for
    // the host's messages, and since connecting it is optional, the plug-in must cope with having
    // no buffer here.
    out << "        a lv2:InputPort , atom:AtomPort ;\n"
           "        atom:bufferType atom:Sequence ;\n"
           "        atom:supports midi:MidiEvent , time:Position ;\n"
           "        lv2:designation lv2:control ;\n"
           "        lv2:portProperty lv2:connectionOptional ;\n"
        << "        lv2:index " << kEventsIn << " ;\n"
        << "        lv2:symbol \"events\" ;\n        lv2:name \"MIDI In\"\n";
    out << "    ] , [\n";
    // Room for the program names and a feed in the same call, twice over.
    const std::size_t feedBytes = 2 * (feedEventBytes() + programNamesEventBytes());
    out << "        a lv2:OutputPort , atom:AtomPort ;\n"
           "        atom:bufferType atom:Sequence ;\n"
           "        lv2:portProperty lv2:connectionOptional ;\n"
        << "        rsz:minimumSize " << feedBytes << " ;\n"
        << "        lv2:index " << kEditorFeedOut << " ;\n"
        << "        lv2:symbol \"feed\" ;\n        lv2:name \"Editor Feed\"\n";
    // The period closes both the port list and the plug-in's statement, so nothing more about the
    // plug-in can be added after it.
    out << "    ] .\n";
    return out.str();
}

std::string presets(const std::vector<ProgramRecord>& programs) {
    std::ostringstream out;
    out << kPrefixes;
    for (std::size_t p = 0; p < programs.size(); ++p) {
        // Numbered from one like the preset's URI, so an error message names the same program.
        const std::string context = "program " + std::to_string(p + 1);
        out << presetUri(static_cast<int>(p)) << "\n    a pset:Preset ;\n    lv2:appliesTo <"
            << kPluginUri << "> ;\n    rdfs:label " << quoted(programs[p].name)
            << " ;\n    lv2:port";
        // Each preset sets every parameter, so loading one leaves no value behind from the program
        // before it. The symbols come from the same table as in controlPort, which is what ties a
        // value to its port.
        for (int i = 0; i < kParamCount; ++i)
            out << (i == 0 ? " [\n" : " , [\n") << "        lv2:symbol \""
                << controlPortInfo(i).symbol << "\" ;\n        pset:value "
                << portValue(i, programs[p].values[static_cast<std::size_t>(i)], context)
                << "\n    ]";
        out << " .\n\n";
    }
    return out.str();
}

bool write(const std::string& path, const std::string& text) {
    // Binary mode keeps the line ends as bare line feeds, so the output is the same on each
    // platform.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing flushes the buffered text, so an error such as a full disk shows in the stream's
    // state only after this. A file that could not be opened also ends as false.
    file.close();
    return static_cast<bool>(file);
}

} // namespace

// Exit code 2 means wrong usage and 1 a missing port value or a failed write, so a build step that
// checks the code stops on either.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: tavrengrind-lv2-ttl OUTPUT_FOLDER BINARY_NAME UI_BINARY_NAME\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<ProgramRecord> programs = buildFactoryPrograms();
    try {
        // All three texts are complete before the first file is opened, so a missing port value is
        // thrown while the output folder is still untouched.
        const std::string texts[3] = {manifest(argv[2], argv[3], programs),
                                      pluginDescription(programs, argv[3]), presets(programs)};
        // Must keep the order of texts, since the loop pairs them by index. The middle name is
        // built from kName just as the manifest's reference to it is.
        const std::string names[3] = {"manifest.ttl", std::string(product::kName) + ".ttl",
                                      "presets.ttl"};
        for (int i = 0; i < 3; ++i) {
            // The first failed write ends the run; files written before it stay in the folder.
            if (!write(folder + "/" + names[i], texts[i])) {
                std::fprintf(stderr, "tavrengrind-lv2-ttl: cannot write %s/%s\n", folder.c_str(),
                             names[i].c_str());
                return 1;
            }
        }
    } catch (const MissingPortValue& missing) {
        std::fprintf(stderr, "tavrengrind-lv2-ttl: no port value gives the exact value of %s\n",
                     missing.what.c_str());
        return 1;
    }
    return 0;
}
