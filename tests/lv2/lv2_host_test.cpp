// The bundle as LV2 hosts from Debian see it: lilv reads its descriptions, lv2info lists it,
// lv2apply renders through it, and the result is held against the VST 2.4 library's own render
// of the same settings.
#include "lv2_shell/port_units.h"
#include "lv2_shell/uris.h"
#include "plugin/programs.h"
#include "plugin/state_chunk.h"
#include "tests/lv2/urid_map.h"
#include "tests/render/shell_command.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <sndfile.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using tavren::test::TempFolder;
using namespace tavren;

// An int because SF_INFO keeps its rate as one. The state test doesn't use it and instantiates at
// 48000 Hz.
constexpr int kSampleRate = 44100;
// Frames per channel, not samples: at 44100 Hz this is half a second. It holds four whole bursts
// of 5512 frames (22048 frames) and the first two frames of a fifth.
constexpr sf_count_t kFrames = 22050;

// The shell tools and the in-process lilv world both take their search path from here, so that
// what lv2info lists and what lilv reads is the same bundle.
std::string lv2Path() {
    return TAVREN_LV2_PATH;
}

// The variables stand before the command, so they apply to that one command and leave the test
// process alone. The shell expands the ASAN_OPTIONS part: options already set are kept with a
// colon after them, so "a=1" becomes "a=1:verify_asan_link_order=0:detect_leaks=0", while an unset
// or empty variable adds nothing. LV2_PATH is quoted because a path may hold blanks, and it
// replaces lilv's default folders, so an installed copy of the plug-in can't be picked up instead.
tavren::test::CommandOutcome run(const TempFolder& folder, const std::string& program,
                                 const std::vector<std::string>& args) {
    // A sanitizer build of the bundle brings its runtime into the host late; that is accepted as
    // it is, as in the other host tests.
    return tavren::test::runShell(
        folder.path(), "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:"
                       "detect_leaks=0 LV2_PATH=" +
                           tavren::test::shellQuoted(lv2Path()) + " " +
                           tavren::test::commandLine(program, args));
}

// The shortest text that reads back as the same float.
std::string shortest(float value) {
    // The longest shortest form of a float, such as -1.17549435e-38, has 15 characters, so 32
    // always suffice. to_chars writes no terminating zero, which is why the string is built from
    // the end pointer it returns. It also ignores the locale, so the decimal sign stays a point.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof(text), value);
    return std::string(text, result.ptr);
}

// A second of drums-and-bass-like test signal in 32-bit float: a decaying low sine burst every
// 0.125 s over a quieter noise bed, different on the two channels.
void writeInput(const std::string& path) {
    // The function returns void because the ASSERT macros leave it with a plain return.
    SF_INFO info{};
    info.samplerate = kSampleRate;
    info.channels = 2;
    // Float samples are stored as they are, with no rounding to an integer format that could hide
    // or add a difference in the comparisons.
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // The fixed seed makes the generator give the same sequence on every run. Each frame draws
    // from it twice, left before right, which is why the noise differs between the channels.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
    std::vector<float> samples(static_cast<std::size_t>(kFrames * 2));
    for (sf_count_t i = 0; i < kFrames; ++i) {
        // Time restarts at zero with each burst. 5512 frames is the whole part of 0.125 s times
        // 44100, which is 5512.5.
        const double t = static_cast<double>(i % 5512) / kSampleRate;
        // The envelope falls to about a tenth by the end of a burst: exp(-18 * 0.125) is 0.105.
        // The phase 55 * t * (2 - t) makes the pitch glide down, from 110 Hz at the start to about
        // 96 Hz at 0.125 s. The sine starts at zero, so a new burst does not itself begin with a
        // jump.
        const double hit = std::exp(-t * 18.0) * std::sin(6.283185307179586 * 55.0 * t * (2.0 - t));
        // With the noise the left channel stays within 0.8 and the right within 0.7, below full
        // scale.
        samples[static_cast<std::size_t>(2 * i)] = static_cast<float>(0.7 * hit) + noise(random);
        samples[static_cast<std::size_t>(2 * i + 1)] =
            static_cast<float>(0.6 * hit) + noise(random);
    }
    // The count here is in frames, each of two interleaved samples, and so is the result.
    ASSERT_EQ(sf_writef_float(file, samples.data(), kFrames), kFrames);
    sf_close(file);
}

// Returns the samples interleaved, or nothing when the file can't be opened; the caller has to
// check the size to notice that.
std::vector<float> readSamples(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return {};
    // An integer file would have rounded the output, and equal samples would then prove less than
    // equality bit for bit. EXPECT is used because ASSERT can't stand in a function that returns a
    // value.
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT) << path;
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

// The position of the first sample that differs, or -1 when both are the same bit for bit.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    // Different lengths count as a difference at the first sample, but two empty vectors count as
    // equal, so a caller must check the length itself. Comparing bits tells 0.0 from -0.0 and lets
    // identical NaNs match, which == would not. For interleaved data the result is a sample index:
    // 7 is the right channel of frame 3.
    if (a.size() != b.size()) return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i]))
            return static_cast<long>(i);
    return -1;
}

// The port values that give exactly these normalised values, as "-c SYMBOL VALUE" words.
std::vector<std::string> portArguments(const std::array<float, kParamCount>& values) {
    std::vector<std::string> args;
    for (int i = 0; i < kParamCount; ++i) {
        const float value = values[static_cast<std::size_t>(i)];
        const lv2::ControlPortInfo& info = lv2::controlPortInfo(i);
        // A mode reaches the engine only as its number, and a chunk keeps "0.333333" for the
        // second of four: its port takes the number.
        if (info.kind == lv2::PortKind::Integer) {
            const int count = static_cast<int>(info.choices.size());
            args.insert(args.end(), {"-c", info.symbol, std::to_string(choiceIndex(value, count))});
            continue;
        }
        // A value without an exact port counterpart is reported as a failure, and 0 takes its
        // place below so that the remaining parameters are still checked.
        const std::optional<float> port = lv2::normalisedToPort(i, value);
        EXPECT_TRUE(port.has_value()) << "no port value for parameter " << i;
        // The value travels to lv2apply as text, so it must read back as the very same float; a
        // form rounded to fewer digits could turn into a neighbouring one.
        args.insert(args.end(), {"-c", lv2::controlPortInfo(i).symbol, shortest(port.value_or(0))});
    }
    return args;
}

// Runs the chunk through the plug-in's own parser, so the ports are filled from the floats that
// parser makes of the text. The program number it also yields is dropped, as just the parameter
// values go to the ports.
std::array<float, kParamCount> chunkValues(const std::string& chunk) {
    ParamValues params{};
    int program = 0;
    EXPECT_TRUE(applyChunk(chunk.data(), chunk.size(), 30, program, params));
    std::array<float, kParamCount> values{};
    for (int i = 0; i < kParamCount; ++i)
        values[static_cast<std::size_t>(i)] = loadParam(params, i);
    return values;
}

TEST(Lv2Info, ListsThePluginWithItsControlsItsMidiPortItsEditorUiAndItsPresets) {
    TempFolder folder;
    const auto listed = run(folder, "lv2ls", {});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find(lv2::kPluginUri), std::string::npos) << listed.out;

    const auto info = run(folder, "lv2info", {lv2::kPluginUri});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // Each line adds at most one to a counter, since the comparison gives 0 or 1. The totals catch
    // a surplus port, which the search for expected strings further down would not.
    int controls = 0;
    int audio = 0;
    int atoms = 0;
    for (const std::string& line : tavren::test::lines(info.out)) {
        controls += line.find("lv2core#ControlPort") != std::string::npos;
        audio += line.find("lv2core#AudioPort") != std::string::npos;
        atoms += line.find("atom#AtomPort") != std::string::npos;
    }
    EXPECT_EQ(controls, kParamCount);
    EXPECT_EQ(audio, 4);
    EXPECT_EQ(atoms, 2) << "the MIDI input and the editor's feed";
    // Some of these strings include lv2info's column padding, so the blanks matter as much as the
    // words.
    for (const char* expected :
         {"Name:              TavrenGrind", "Has latency:       no", "Name:        MIDI In",
          "lv2core#connectionOptional", "Symbol:      enabled", "lv2core#enabled",
          "Symbol:      feed", "urn:tavrenaudio:tavrengrind#ui", "ui#X11UI",
          "TavrenGrind.lv2/TavrenGrindUi.so", "Tavren Heavy Rock Dive", "Sub-Safe High Alias"})
        EXPECT_NE(info.out.find(expected), std::string::npos) << expected;
}

using tavren::test::UridMap;

// The built bundle as lilv sees it, with the plug-in found in it (plugin is null when it is
// not); freed when the test is done, also when an assertion ends the test early.
struct BundleWorld {
    // The path must be set before the world loads, because that is when lilv reads LV2_PATH. It
    // stays set in this process afterwards.
    BundleWorld() {
        setenv("LV2_PATH", lv2Path().c_str(), 1);
        lilv_world_load_all(world);
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    }
    // The node goes before the world it was made in. The plugin pointer belongs to the world and
    // is not freed here.
    ~BundleWorld() {
        lilv_node_free(uri);
        lilv_world_free(world);
    }
    // A copy would free the same world and node a second time.
    BundleWorld(const BundleWorld&) = delete;
    BundleWorld& operator=(const BundleWorld&) = delete;

    // Members are initialised in the order they are declared, and uri needs world, so these lines
    // can't be swapped.
    LilvWorld* world = lilv_world_new();
    LilvNode* uri = lilv_new_uri(world, lv2::kPluginUri);
    const LilvPlugin* plugin = nullptr;
};

// What a host asks of the UI before it loads it: its class, binary, and what it needs and offers.
TEST(Lv2Ui, TheDescriptionNamesTheX11UiItsBinaryAndItsFeatures) {
    BundleWorld bundle;
    LilvWorld* world = bundle.world;
    const LilvPlugin* plugin = bundle.plugin;
    ASSERT_NE(plugin, nullptr);
    // The collection belongs to the caller and is freed at the end; the ui taken from it is
    // borrowed and valid until then.
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    EXPECT_STREQ(lilv_node_as_uri(lilv_ui_get_uri(ui)), lv2::kUiUri);
    LilvNode* x11 = lilv_new_uri(world, LV2_UI__X11UI);
    EXPECT_TRUE(lilv_ui_is_a(ui, x11));
    // lilv gives the binary as a file URI. The parsed path is a new string that lilv_free has to
    // release.
    char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
    EXPECT_TRUE(std::filesystem::exists(binary)) << binary;
    lilv_free(binary);

    // Collects what the description states about the UI for one predicate. The null object in the
    // search matches anything, and the URIs are copied into strings before their nodes are freed.
    // As a set, the result doesn't depend on the order in the description, and comparing whole
    // sets makes a surplus entry fail as well as a lacking one.
    const auto objects = [&](const char* predicate) {
        LilvNode* p = lilv_new_uri(world, predicate);
        LilvNodes* found = lilv_world_find_nodes(world, lilv_ui_get_uri(ui), p, nullptr);
        std::set<std::string> uris;
        LILV_FOREACH(nodes, i, found)
        uris.insert(lilv_node_as_uri(lilv_nodes_get(found, i)));
        lilv_nodes_free(found);
        lilv_node_free(p);
        return uris;
    };
    // A host is expected to refuse a UI whose required features it can't offer, so an addition
    // here would shut out hosts.
    EXPECT_EQ(objects(LV2_CORE__requiredFeature),
              (std::set<std::string>{LV2_UI__parent, LV2_URID__map, LV2_UI__idleInterface}));
    EXPECT_EQ(objects(LV2_CORE__optionalFeature),
              (std::set<std::string>{LV2_UI__resize, LV2_UI__touch}));
    EXPECT_EQ(objects(LV2_CORE__extensionData), (std::set<std::string>{LV2_UI__idleInterface}));
    lilv_node_free(x11);
    lilv_uis_free(uis);
}

// The values are in port units, keyed by port symbol, not the normalised 0..1 values of a program.
struct PresetReading {
    std::string label;
    std::map<std::string, float> ports;
};

// Every preset of the plug-in as lilv reads it from the bundle.
std::vector<PresetReading> readPresets(UridMap& map) {
    BundleWorld bundle;
    LilvWorld* world = bundle.world;
    LilvNode* presetClass = lilv_new_uri(world, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri(world, LILV_NS_RDFS "label");
    const LilvPlugin* plugin = bundle.plugin;
    std::vector<PresetReading> presets;
    if (plugin != nullptr) {
        LilvNodes* related = lilv_plugin_get_related(plugin, presetClass);
        LILV_FOREACH(nodes, i, related) {
            const LilvNode* preset = lilv_nodes_get(related, i);
            // The bundle's main description just points to a preset's data. Without loading the
            // resource, its label and port values would not be in the world.
            lilv_world_load_resource(world, preset);
            PresetReading reading;
            if (LilvNode* name = lilv_world_get(world, preset, label, nullptr)) {
                reading.label = lilv_node_as_string(name);
                lilv_node_free(name);
            }
            LilvState* state = lilv_state_new_from_world(world, &map.feature, preset);
            if (state != nullptr) {
                // The callback is a C function pointer, so the lambda can't capture; what it needs
                // goes through the data pointer instead.
                struct Context {
                    PresetReading* reading;
                    UridMap* map;
                } context{&reading, &map};
                lilv_state_emit_port_values(
                    state,
                    [](const char* symbol, void* data, const void* value, std::uint32_t size,
                       std::uint32_t type) {
                        auto& c = *static_cast<Context*>(data);
                        // The type depends on how the number is written in the Turtle text, so a
                        // whole number may arrive as an integer. A value of another type or size
                        // is left out, and the caller's count of ports then shows it.
                        if (type == c.map->id(LV2_ATOM__Float) && size == sizeof(float))
                            c.reading->ports[symbol] = *static_cast<const float*>(value);
                        else if (type == c.map->id(LV2_ATOM__Double) && size == sizeof(double))
                            c.reading->ports[symbol] =
                                static_cast<float>(*static_cast<const double*>(value));
                        else if (type == c.map->id(LV2_ATOM__Int) && size == sizeof(std::int32_t))
                            c.reading->ports[symbol] =
                                static_cast<float>(*static_cast<const std::int32_t*>(value));
                    },
                    &context);
                lilv_state_free(state);
            }
            // Added even without a label or a state, so that the caller's checks report the
            // incomplete preset.
            presets.push_back(reading);
        }
        lilv_nodes_free(related);
    }
    lilv_node_free(label);
    lilv_node_free(presetClass);
    return presets;
}

TEST(Lv2Presets, EachPresetGivesItsFactoryProgramsNormalisedValuesBitForBit) {
    UridMap map;
    const std::vector<PresetReading> presets = readPresets(map);
    const std::vector<ProgramRecord> programs = buildFactoryPrograms();
    // Equal counts, together with a match for each program name below, rule out leftover presets
    // as long as the names are distinct.
    ASSERT_EQ(presets.size(), programs.size());
    for (const ProgramRecord& program : programs) {
        const PresetReading* preset = nullptr;
        for (const PresetReading& p : presets)
            if (p.label == program.name) preset = &p;
        ASSERT_NE(preset, nullptr) << "no preset named " << program.name;
        ASSERT_EQ(preset->ports.size(), static_cast<std::size_t>(kParamCount)) << program.name;
        for (int i = 0; i < kParamCount; ++i) {
            const char* symbol = lv2::controlPortInfo(i).symbol;
            const auto port = preset->ports.find(symbol);
            ASSERT_NE(port, preset->ports.end()) << program.name << ": " << symbol;
            // Compared after conversion back to normalised values, because those are the units a
            // program is stored in; the port value itself has no counterpart in the record.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(lv2::portToNormalised(i, port->second)),
                      std::bit_cast<std::uint32_t>(program.values[static_cast<std::size_t>(i)]))
                << program.name << ": " << symbol << " = " << port->second;
        }
    }
}

// The plug-in's own state through lilv: restored from a saved state, then saved again by the
// same instance, it comes back as it went in.
TEST(Lv2State, TheProgramNumberAndTheRenamedNamesComeBackFromARestore) {
    // A URID means something only within the map that gave it out, so the instance and the lilv
    // state calls must share this one.
    UridMap map;
    BundleWorld bundle;
    LilvWorld* world = bundle.world;
    const LilvPlugin* plugin = bundle.plugin;
    ASSERT_NE(plugin, nullptr);
    const LV2_Feature mapFeature{LV2_URID__map, &map.feature};
    const LV2_Feature unmapFeature{LV2_URID__unmap, &map.unmap};
    const LV2_Feature* features[] = {&mapFeature, &unmapFeature, nullptr};
    LilvInstance* instance = lilv_plugin_instantiate(plugin, 48000.0, features);
    ASSERT_NE(instance, nullptr);

    // In the names entry, 13 is the length of "Kick: 2, here". The name has a colon and a comma of
    // its own, so a reader that split at those characters instead of counting would return it
    // damaged.
    const std::string saved = std::string(R"(
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .
<urn:test:saved> a pset:Preset ;
    lv2:appliesTo <)") + lv2::kPluginUri +
                              R"(> ;
    state:state [
        <)" + lv2::kStateProgramUri +
                              R"(> "7"^^xsd:int ;
        <)" + lv2::kStateProgramNamesUri +
                              R"(> "4:13:Kick: 2, here"
    ] .
)";
    LilvState* restored = lilv_state_new_from_string(world, &map.feature, saved.c_str());
    ASSERT_NE(restored, nullptr);
    // No port setter is passed: the saved state has no port values, just the two properties.
    lilv_state_restore(restored, instance, nullptr, nullptr, 0, features);

    // The callback answers for each port with no value, so the new state holds just what the
    // plug-in's own save stores. Port values here would make it unequal to the restored state,
    // which has none.
    LilvState* again = lilv_state_new_from_instance(
        plugin, instance, &map.feature, nullptr, nullptr, nullptr, nullptr,
        [](const char*, void*, std::uint32_t* size, std::uint32_t* type) -> const void* {
            *size = 0;
            *type = 0;
            return nullptr;
        },
        nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
    ASSERT_NE(again, nullptr);
    char* text =
        lilv_state_to_string(world, &map.feature, &map.unmap, again, "urn:test:again", nullptr);
    // Must come before the copy below, as a std::string can't be built from a null pointer.
    ASSERT_NE(text, nullptr);
    const std::string written = text;
    EXPECT_NE(written.find(std::string("<") + lv2::kStateProgramUri + "> \"7\"^^xsd:int"),
              std::string::npos)
        << written;
    EXPECT_NE(
        written.find(std::string("<") + lv2::kStateProgramNamesUri + "> \"4:13:Kick: 2, here\""),
        std::string::npos)
        << written;
    // The text searches above would miss a surplus property; comparing the whole states does not.
    EXPECT_TRUE(lilv_state_equals(restored, again)) << written;

    // The instance is freed by hand while the world still exists; bundle frees the world when the
    // test returns.
    lilv_free(text);
    lilv_state_free(again);
    lilv_state_free(restored);
    lilv_instance_free(instance);
}

// Both lists must describe the same settings, each in the terms of its own tool, or the comparison
// means nothing.
struct RenderCase {
    const char* name;
    std::vector<std::string> renderArgs;   // tavrengrind-render, VST 2.4 library
    std::vector<std::string> lv2applyArgs; // lv2apply, LV2 library
};

std::vector<RenderCase> renderCases() {
    const std::vector<ProgramRecord> programs = buildFactoryPrograms();
    // A saved state with values no knob lands on by itself, on every parameter.
    const std::string chunk =
        "TAVRENGRIND_V1:11:0.123457,0.333333,0.271828,0.618034,0.414214,0.987654,0.05,"
        "0.999999,0.5,0.31,0.000000,0.000001,0.52,1.000000,0.693147,0.1,0.7,0.2,0.3,"
        "0.011111,0.8,0.666667,0.25,0.9,0.577216,0.000000,";
    // With both lists empty, the first case compares the two libraries' own defaults. In the
    // bypass case the LV2 switch has the opposite sense: enabled at 0 stands against BYPASS. In
    // the chunk case the VST side reads the text itself, while the LV2 side gets the values parsed
    // from it.
    return {
        {"the defaults", {}, {}},
        {"a factory program through its port values",
         {"--program", programs[5].name},
         portArguments(programs[5].values)},
        {"another factory program through its port values",
         {"--program", programs[13].name},
         portArguments(programs[13].values)},
        {"a saved chunk's values written into the ports",
         {"--chunk", chunk},
         portArguments(chunkValues(chunk))},
        {"the host's bypass switch, off", {"--set", "Bypass=BYPASS"}, {"-c", "enabled", "0"}},
        {"a mode and a typed frequency",
         {"--set", "FltMode=FORMANT", "--set", "CutHz=2400"},
         {"-c", "fltmode", "3", "-c", "cuthz", "2400"}},
    };
}

// lv2apply runs the plug-in one frame at a time, so the VST render is told to use the same block
// size.
TEST(Lv2Apply, RendersBitForBitAsTheVstLibraryAtBlockSizeOne) {
    TempFolder folder;
    writeInput(folder.file("in.wav"));
    for (const RenderCase& c : renderCases()) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> renderArgs = {"--block", "1", "-o", "vst.wav"};
        renderArgs.insert(renderArgs.end(), c.renderArgs.begin(), c.renderArgs.end());
        renderArgs.push_back("in.wav");
        const auto vst = run(folder, TAVREN_RENDER, renderArgs);
        // The output names are the same in every case, so going on after a failed command could
        // compare a file left by the case before.
        ASSERT_EQ(vst.exitCode, 0) << vst.err;

        std::vector<std::string> applyArgs = {"-i", "in.wav", "-o", "lv2.wav"};
        applyArgs.insert(applyArgs.end(), c.lv2applyArgs.begin(), c.lv2applyArgs.end());
        applyArgs.push_back(lv2::kPluginUri);
        const auto lv2 = run(folder, "lv2apply", applyArgs);
        ASSERT_EQ(lv2.exitCode, 0) << lv2.out << lv2.err;

        const std::vector<float> expected = readSamples(folder.file("vst.wav"));
        const std::vector<float> actual = readSamples(folder.file("lv2.wav"));
        // Checked first because two unreadable files would both give empty vectors, which
        // firstDifference takes as equal.
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(kFrames * 2));
        EXPECT_EQ(firstDifference(expected, actual), -1);
        // The case must have made a difference to the sound, or it shows nothing.
        EXPECT_NE(firstDifference(expected, readSamples(folder.file("in.wav"))), -1);
    }
}

} // namespace
