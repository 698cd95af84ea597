// One plug-in instance: everything a host's instance of TavrenGrind owns, in one allocation,
// whatever the plug-in format. A format's shell (vst_shell/, lv2_shell/) turns its host's calls
// into calls on it, and gives it a HostLink for what it tells the host in return.
#pragma once

#include "dsp/params.h"
#include "dsp/signal_engine.h"
#include "editor/editor_host.h"
#include "editor/editor_window.h"
#include "plugin/host_link.h"
#include "plugin/programs.h"
#include "plugin/state_lock.h"
#include "product/host_limits.h"
#include "update/update_client.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace tavren {

class PluginInstance;

// The editor's host interface in this build reaches the instance directly.
struct EditorHost::Binding {
    PluginInstance& instance;
};

// [audio-thread writes, ui-thread reads] Whether the audio has been quiet long enough for the
// editor to stop animating.
struct AudioActivity {
    std::atomic<std::int32_t> silentBlockCount{0};
    std::atomic<bool> idle{true};
};

class PluginInstance {
public:
    static constexpr int kNumInputs = 2;
    static constexpr int kNumOutputs = 2;
    static constexpr int kSilentBlocksBeforeIdle = 40;

    // Without a host link the instance tells no one anything and plays at the default tempo,
    // as the tools and tests that make one in-process want.
    explicit PluginInstance(const HostLink& host = {});
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    // [audio-thread] The host's block: the engine at the host's tempo, or pass-through while the
    // shield holds. Missing outputs or no frames: nothing happens.
    void process(float** inputs, float** outputs, std::int32_t frames);

    // [any thread] The host's parameter path: store only.
    void setParameter(std::int32_t index, float value);
    float getParameter(std::int32_t index) const;
    const ParamValues& parameters() const { return params; }

    // [ui-thread] Parameter changes made by the editor, with notice to the host. A gesture is
    // bracketed by beginEdit and endEdit; endEdit also has the crash vault keep what it left.
    void beginEdit(int index);
    void setParameterFromEditor(int index, float value);
    void endEdit(int index);
    // A value typed in display units: converted, set as from the editor, and kept in the crash
    // vault. False when the parameter takes no typed value.
    bool setTypedValue(int index, float valueInDisplayUnits);
    float parameterDefault(int index) const;
    // Tells the host every parameter's current value, in index order.
    void announceParameters();

    // [any thread but audio] Programs and the savable state, each call whole under stateLock.
    void setProgram(int index);
    int programCount() const { return static_cast<int>(programs.size()); }
    int currentProgramIndex() const { return currentProgram.load(std::memory_order_relaxed); }
    std::string buildChunk() const;
    bool applyChunk(const char* bytes, std::size_t count);
    // Empty outside 0..programCount()-1.
    std::string programName(int index) const;
    void renameCurrentProgram(const char* text);
    // Nothing happens outside 0..programCount()-1.
    void renameProgram(int index, const std::string& text);
    // Makes a program the current one without loading its values, for a host that restores the
    // parameters itself.
    void markCurrentProgram(int index);

    // [ui-thread] The crash vault that keeps the state across a host's crash.
    void storeSession();
    bool sessionAvailable() const { return sessionAvailable_; }
    // RECOVER: the state the crash vault kept, applied; false when there is none.
    bool recoverSession();

    // [any thread but audio] This thread's copy of the chunk, which the host may read until this
    // thread asks this instance for a chunk again, whatever other threads do meanwhile.
    const std::string& chunkForThisThread();

    // [any thread] Takes the host's sample rate, or asks for a reset of the audio state; the
    // audio thread carries either out at the start of its next block (see applyEngineRequests).
    void setSampleRate(float rate);
    void requestReset();
    // The rate accepted last; the engine's from its next block.
    float sampleRate() const { return sampleRate_.load(std::memory_order_relaxed); }

    // The host shield's pass-through: tripped after a fault in the audio path, cleared by
    // RESET ENGINE.
    bool shieldTripped() const { return shieldBypass.load(std::memory_order_relaxed); }
    void tripShield() { shieldBypass.store(true, std::memory_order_relaxed); }
    void resetEngine() { shieldBypass.store(false, std::memory_order_relaxed); }

    SignalEngine& engine() { return engine_; }
    const SignalEngine& engine() const { return engine_; }
    AudioActivity& activity() { return activity_; }
    const AudioActivity& activity() const { return activity_; }
    EditorWindow& editor() { return editor_; }
    EditorHost& editorHost() { return editorHost_; }
    const EditorHost& editorHost() const { return editorHost_; }
    TavrenUpdateShield::TavrenUpdateClient& updateClient() { return updateClient_; }

    // [ui-thread] The editor's size as the host was told it, and a new size for it, which the
    // host is asked to follow.
    EditorSize editorSize() const { return editorSize_; }
    void requestEditorSize(int width, int height);
    // The host's kind as its shell names it, for the FEEDBACK report.
    const char* hostLabel() const { return host_.label != nullptr ? host_.label : ""; }
    // [any thread] Has an open editor show the current parameters and program.
    void refreshEditor();

    // [the faulted call's thread] Gives back the state lock a call abandoned by a fault held.
    void releaseStateAfterFault() { stateLock.releaseAfterFault(); }

private:
    void runEngine(float** inputs, float** outputs, std::int32_t frames, double tempoBpm);
    double hostTempoBpm() const;
    void updateIdle();
    void applyEngineRequests() noexcept;

    const HostLink host_;
    ParamValues params{};
    std::vector<ProgramRecord> programs; // names change under stateLock
    std::atomic<int> currentProgram{0};  // changes under stateLock
    mutable StateLock stateLock;
    SignalEngine engine_;
    std::atomic<float> sampleRate_{static_cast<float>(product::kDefaultSampleRateHz)};
    AudioActivity activity_;
    EditorSize editorSize_{1140, 680};
    EditorHost::Binding editorBinding_{*this};
    EditorHost editorHost_{editorBinding_};
    EditorWindow editor_{editorHost_};
    TavrenUpdateShield::TavrenUpdateClient updateClient_;
    std::atomic<bool> shieldBypass{false}; // [audio-thread sets, ui-thread clears]
    bool sessionAvailable_ = false;

    std::map<std::thread::id, std::string> chunkCopies_; // under stateLock; nodes never move
    // A host's thread stores the rate, then counts a request; the audio thread, seeing the
    // count change, reads the rate and resets. Neither ever waits for the other.
    std::atomic<float> requestedRate_{static_cast<float>(product::kDefaultSampleRateHz)};
    std::atomic<std::uint32_t> engineRequests_{0};
    std::uint32_t engineRequestsApplied_ = 0; // [audio-thread]
};

} // namespace tavren
