// One plug-in instance: everything a host's instance of TavrenGrind owns, in one allocation.
#pragma once

#include "dsp/params.h"
#include "dsp/signal_engine.h"
#include "editor/editor_window.h"
#include "plugin/programs.h"
#include "update/update_client.h"
#include "vst/aeffect.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace tavren {

class PluginInstance {
public:
    static constexpr int kNumInputs = 2;
    static constexpr int kNumOutputs = 2;
    static constexpr std::int32_t kUniqueId = vst::fourCharCode('T', 'v', 'G', 'r');
    static constexpr std::int32_t kVersion = 1000;
    static constexpr int kSilentBlocksBeforeIdle = 40;
    static constexpr const char* kEffectName = "TavrenGrind";
    static constexpr const char* kVendorName = "Tavren Audio LLC";
    static constexpr const char* kProductName = "TavrenGrind";

    explicit PluginInstance(vst::HostCallback host);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    // [ui-thread] The host's requests outside the audio and parameter callbacks.
    vst::intptr dispatch(vst::AEffect* effect, std::int32_t opcode, std::int32_t index,
                         vst::intptr value, void* ptr, float opt);

    // [audio-thread] The host's block: engine, or pass-through while the shield holds.
    void processReplacing(float** inputs, float** outputs, std::int32_t frames);

    // [any thread] The host's parameter path: store only.
    void setParameter(std::int32_t index, float value);
    float getParameter(std::int32_t index) const;

    // [ui-thread] Parameter changes made by the editor, with notice to the host.
    void setParameterFromEditor(int index, float value);
    bool setParameterFromText(int index, float v);
    float parameterDefault(int index) const;
    bool applyEntryResult(void* editorHandle, EntryResult code);

    // [ui-thread] Programs.
    void setProgram(int index);
    int programCount() const { return static_cast<int>(programs.size()); }

    // [ui-thread] State.
    std::string buildChunk() const;
    bool applyChunk(const char* bytes, std::size_t count);
    void storeSession();

    // [ui-thread] Takes the host's sample rate; resets the audio state.
    void setSampleRate(float rate);

    vst::AEffect* record() const { return effect; }

    vst::HostCallback hostCallback = nullptr;
    vst::AEffect* effect = nullptr;
    ParamValues params{};
    std::vector<ProgramRecord> programs;
    int currentProgram = 0;
    std::string chunkText;
    SignalEngine engine;
    float sampleRate = 44100.0f;
    std::int32_t blockSize = 512;
    std::atomic<std::int32_t> silentBlockCount{0}; // [audio-thread writes, editor reads]
    std::atomic<bool> idle{true};                  // [audio-thread writes, editor reads]
    vst::ERect editorRect{0, 0, 680, 1140};
    EditorWindow editor;
    TavrenUpdateShield::TavrenUpdateClient updateClient;
    std::string pluginName;
    std::string pluginVersion;
    std::atomic<bool> shieldBypass{false}; // [audio-thread sets, ui-thread clears]
    bool sessionAvailable = false;

private:
    void refreshEditor();
    void updateIdle();
};

} // namespace tavren
