// One LV2 instance: the format-neutral plug-in instance, the host's port buffers, and what the
// host's event port, the editor UI's feed and the state calls need.
#pragma once

#include "lv2_shell/port_units.h"
#include "lv2_shell/ui_messages.h"
#include "plugin/plugin_instance.h"

#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tavren::lv2 {

// What the plug-in maps beyond the editor messages' URIDs (which hold the atom types too).
struct Urids {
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
    void applyEditorMessage(const EditorMessage& message);
    // [audio-thread] The feed port's sequence for this call: started empty before anything else
    // (afterFault: again, over whatever the faulted call left, in the capacity the host gave it),
    // then the program names when asked for and the feed once per editor frame of audio.
    void beginFeed(bool afterFault);
    void endFeed(std::uint32_t frames);
    void keepProgramNames();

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

    // The program the editor chose last (or the state restored): what the state keeps. Set on
    // the audio thread from the editor's message, read by save on another.
    std::atomic<std::int32_t> program_{0};
    MessageUrids messages_;
    LV2_Atom_Forge forge_{};
    LV2_Atom_Forge_Frame feedFrame_{};
    LV2_Atom_Sequence* feedOut_ = nullptr;
    std::uint32_t feedCapacity_ = 0;
    bool feedWriting_ = false;
    std::uint32_t framesPerFeed_ = 1;
    std::uint32_t framesSinceFeed_ = 0;
    // The names as the editor gets them, copied outside run (restore never runs beside it).
    std::array<ProgramNameText, kProgramCount> programNames_{};
    std::atomic<bool> sendNames_{true};
};

} // namespace tavren::lv2
