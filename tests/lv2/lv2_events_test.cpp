// The event port against the VST 2.4 library's events: the LV2 library loaded through
// lv2_descriptor and the VST 2.4 library loaded through its entry point, side by side in one
// process, get the same program, the same host tempo (a time:Position object against the host's
// time info) and the same MIDI note-on in the same block, and give the same output bit for bit.
#include "lv2_shell/port_units.h"
#include "platform/library.h"
#include "plugin/programs.h"
#include "tests/lv2/urid_map.h"
#include "tools/host/hosted_plugin.h"

#include <gtest/gtest.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>

#include <array>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

using namespace tavren;

constexpr double kSampleRate = 48000.0;
constexpr std::int32_t kFrames = 256;
constexpr int kBlocks = 60;

struct EventCase {
    const char* name;
    int program;
    double tempoBpm; // 0: the host says nothing about its tempo
    int noteOnBlock; // -1: none
};

std::vector<float> inputSignal(int channel) {
    std::vector<float> signal(static_cast<std::size_t>(kFrames) * kBlocks);
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.4f * std::sin(0.013f * static_cast<float>(i) + static_cast<float>(channel)) +
                    0.2f * std::sin(0.17f * static_cast<float>(i));
    return signal;
}

// The VST 2.4 library's output for the case, blocks one after the other.
std::array<std::vector<float>, 2> vstOutput(const EventCase& c) {
    host::HostedPlugin plugin(host::defaultPluginPath());
    if (!plugin.loaded()) throw std::runtime_error(plugin.error());
    plugin.timeInfo.sampleRate = kSampleRate;
    plugin.timeInfo.tempo = c.tempoBpm;
    plugin.timeInfo.flags = c.tempoBpm > 0.0 ? vst::kVstTempoValid : 0;
    plugin.dispatch(vst::effSetSampleRate, 0, 0, nullptr, static_cast<float>(kSampleRate));
    plugin.dispatch(vst::effSetProgram, 0, c.program);
    plugin.dispatch(vst::effMainsChanged, 0, 1);
    std::array<std::vector<float>, 2> in{inputSignal(0), inputSignal(1)};
    std::array<std::vector<float>, 2> out;
    for (auto& o : out)
        o.assign(in[0].size(), 0.0f);
    for (int b = 0; b < kBlocks; ++b) {
        if (b == c.noteOnBlock) plugin.sendNoteOn();
        const std::size_t at = static_cast<std::size_t>(b) * kFrames;
        float* inputs[2] = {in[0].data() + at, in[1].data() + at};
        float* outputs[2] = {out[0].data() + at, out[1].data() + at};
        plugin.process(inputs, outputs, kFrames);
    }
    return out;
}

// The LV2 library's output for the case: the program as port values, the tempo and the note-on
// as events on the event port.
std::array<std::vector<float>, 2> lv2Output(const EventCase& c) {
    void* library = platform::openLibrary(TAVREN_LV2_PLUGIN);
    if (library == nullptr) throw std::runtime_error(platform::libraryError());
    const auto descriptorOf = reinterpret_cast<const LV2_Descriptor* (*)(std::uint32_t)>(
        platform::findSymbol(library, "lv2_descriptor"));
    const LV2_Descriptor* descriptor = descriptorOf(0);

    test::UridMap map;
    const LV2_Feature mapFeature{LV2_URID__map, &map.feature};
    const LV2_Feature* features[] = {&mapFeature, nullptr};
    LV2_Handle handle = descriptor->instantiate(descriptor, kSampleRate, ".", features);
    if (handle == nullptr) throw std::runtime_error("no instance");

    const ProgramRecord program = buildFactoryPrograms()[static_cast<std::size_t>(c.program)];
    std::array<float, kParamCount> controls{};
    for (int i = 0; i < kParamCount; ++i) {
        const float value = program.values[static_cast<std::size_t>(i)];
        const lv2::ControlPortInfo& info = lv2::controlPortInfo(i);
        controls[static_cast<std::size_t>(i)] =
            info.kind == lv2::PortKind::Integer
                ? static_cast<float>(choiceIndex(value, static_cast<int>(info.choices.size())))
                : lv2::normalisedToPort(i, value).value_or(0.0f);
        descriptor->connect_port(handle, static_cast<std::uint32_t>(i),
                                 &controls[static_cast<std::size_t>(i)]);
    }
    std::array<std::vector<float>, 2> in{inputSignal(0), inputSignal(1)};
    std::array<std::vector<float>, 2> out;
    for (auto& o : out)
        o.assign(in[0].size(), 0.0f);
    alignas(8) std::array<std::uint8_t, 4096> events{};
    descriptor->connect_port(handle, lv2::kEventsIn, events.data());
    descriptor->activate(handle);

    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &map.feature);
    const LV2_URID midiEvent = map.id(LV2_MIDI__MidiEvent);
    for (int b = 0; b < kBlocks; ++b) {
        lv2_atom_forge_set_buffer(&forge, events.data(), events.size());
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head(&forge, &sequence, 0);
        if (b == 0 && c.tempoBpm > 0.0) {
            lv2_atom_forge_frame_time(&forge, 0);
            LV2_Atom_Forge_Frame position;
            lv2_atom_forge_object(&forge, &position, 0, map.id(LV2_TIME__Position));
            lv2_atom_forge_key(&forge, map.id(LV2_TIME__beatsPerMinute));
            lv2_atom_forge_float(&forge, static_cast<float>(c.tempoBpm));
            lv2_atom_forge_pop(&forge, &position);
        }
        if (b == c.noteOnBlock) {
            const std::uint8_t noteOn[3] = {0x90, 60, 100};
            lv2_atom_forge_frame_time(&forge, 0);
            lv2_atom_forge_atom(&forge, sizeof(noteOn), midiEvent);
            lv2_atom_forge_write(&forge, noteOn, sizeof(noteOn));
        }
        lv2_atom_forge_pop(&forge, &sequence);
        const std::size_t at = static_cast<std::size_t>(b) * kFrames;
        for (std::uint32_t ch = 0; ch < 2; ++ch) {
            descriptor->connect_port(handle, lv2::kAudioInLeft + ch, in[ch].data() + at);
            descriptor->connect_port(handle, lv2::kAudioOutLeft + ch, out[ch].data() + at);
        }
        descriptor->run(handle, kFrames);
    }
    descriptor->deactivate(handle);
    descriptor->cleanup(handle);
    return out;
}

long firstDifference(const std::array<std::vector<float>, 2>& a,
                     const std::array<std::vector<float>, 2>& b) {
    for (std::size_t ch = 0; ch < 2; ++ch)
        for (std::size_t i = 0; i < a[ch].size(); ++i)
            if (std::bit_cast<std::uint32_t>(a[ch][i]) != std::bit_cast<std::uint32_t>(b[ch][i]))
                return static_cast<long>(i);
    return -1;
}

TEST(Lv2Events, TempoAndNoteOnsGiveTheVstLibrarysOutputBitForBit) {
    // "1:47 Laser Bit Drop" dives in tempo (SYNC); "Tavren Heavy Rock Dive" in milliseconds.
    const EventCase cases[] = {
        {"a synchronised dive at 140 BPM", 2, 140.0, 5},
        {"a synchronised dive at the default tempo", 2, 0.0, 5},
        {"a dive in milliseconds", 0, 0.0, 3},
        {"no note-on", 0, 174.0, -1},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expected = vstOutput(c);
        EXPECT_EQ(firstDifference(expected, lv2Output(c)), -1);
    }
    // The cases must tell tempo and note-ons apart, or they show nothing.
    EXPECT_NE(firstDifference(vstOutput(cases[0]), vstOutput(cases[1])), -1);
    EXPECT_NE(firstDifference(lv2Output(cases[0]), lv2Output(cases[1])), -1);
    EXPECT_NE(firstDifference(lv2Output(cases[2]), lv2Output({"", 0, 0.0, -1})), -1);
}

} // namespace
