// One plug-in instance: everything a host's instance of TavrenGrind owns, in one allocation.
#pragma once

#include "dsp/params.h"
#include "dsp/signal_engine.h"
#include "editor/editor_window.h"
#include "plugin/programs.h"
#include "plugin/state_lock.h"
#include "update/update_client.h"
#include "vst/aeffect.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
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

    // The host's requests outside the audio and parameter callbacks; the thread each opcode may
    // come from is noted in dispatcher.cpp.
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

    // [any thread but audio] Programs and the savable state, each call whole under stateLock.
    void setProgram(int index);
    int programCount() const { return static_cast<int>(programs.size()); }
    std::string buildChunk() const;
    bool applyChunk(const char* bytes, std::size_t count);
    std::string programName(int index) const;
    void renameCurrentProgram(const char* text);
    void storeSession();

    // [any thread but audio] This thread's copy of the chunk, which the host may read until this
    // thread asks this instance for a chunk again, whatever other threads do meanwhile.
    const std::string& chunkForThisThread();

    // [any thread] Takes the host's sample rate, or asks for a reset of the audio state; the
    // audio thread carries either out at the start of its next block (see applyEngineRequests).
    void setSampleRate(float rate);
    void requestReset();

    vst::AEffect* record() const { return effect; }

    vst::HostCallback hostCallback = nullptr;
    vst::AEffect* effect = nullptr;
    ParamValues params{};
    std::vector<ProgramRecord> programs; // names change under stateLock
    std::atomic<int> currentProgram{0};  // changes under stateLock
    mutable StateLock stateLock;
    SignalEngine engine;
    // The rate accepted last; the engine's from its next block.
    std::atomic<float> sampleRate{44100.0f};
    std::atomic<std::int32_t> blockSize{512};      // [any thread writes]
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
    void applyEngineRequests() noexcept;

    std::map<std::thread::id, std::string> chunkCopies_; // under stateLock; nodes never move
    // A dispatcher thread stores the rate, then counts a request; the audio thread, seeing the
    // count change, reads the rate and resets. Neither ever waits for the other.
    std::atomic<float> requestedRate_{44100.0f};
    std::atomic<std::uint32_t> engineRequests_{0};
    std::uint32_t engineRequestsApplied_ = 0; // [audio-thread]
};

} // namespace tavren
