// One LV2 instance: the format-neutral plug-in instance, the host's port buffers, and what the
// host's event port and state calls need.
#pragma once

#include "lv2_shell/port_units.h"
#include "plugin/plugin_instance.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tavren::lv2 {

struct Urids {
    LV2_URID atomBlank = 0;
    LV2_URID atomObject = 0;
    LV2_URID atomFloat = 0;
    LV2_URID atomDouble = 0;
    LV2_URID atomInt = 0;
    LV2_URID atomLong = 0;
    LV2_URID atomString = 0;
    LV2_URID atomSequence = 0;
    LV2_URID midiEvent = 0;
    LV2_URID timePosition = 0;
    LV2_URID timeBeatsPerMinute = 0;
    LV2_URID stateProgram = 0;
    LV2_URID stateProgramNames = 0;
};

class Lv2Plugin {
public:
    // map may be null: then the event port and the state are not used.
    Lv2Plugin(double sampleRate, const LV2_URID_Map* map);
    Lv2Plugin(const Lv2Plugin&) = delete;
    Lv2Plugin& operator=(const Lv2Plugin&) = delete;

    void connectPort(std::uint32_t port, void* data);
    void activate();
    // [audio-thread]
    void run(std::uint32_t frames);

    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    // The shield's pass-through after a fault in run.
    void passThroughAfterFault(std::uint32_t frames);

    PluginInstance& instance() { return instance_; }

private:
    void readControls();
    void readEvents();
    // [audio-thread] The instance's host link: the tempo the event port brought last.
    static double tempoFromEvents(void* self);

    PluginInstance instance_;
    std::array<const float*, kParamCount> controls_{};
    // The port values last converted, so that an unchanged port costs a comparison per block.
    std::array<std::uint32_t, kParamCount> convertedBits_{};
    std::array<bool, kParamCount> converted_{};
    std::array<const float*, 2> audioIn_{};
    std::array<float*, 2> audioOut_{};
    const void* events_ = nullptr;
    bool mapped_ = false;
    Urids urids_;
    double tempoBpm_;
    std::vector<std::string> factoryNames_;
};

} // namespace tavren::lv2
