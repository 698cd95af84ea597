// A minimal host: loads the built plug-in the way a DAW does, through its exported entry point,
// records what the plug-in asks of it, and offers typed helpers over the dispatcher.
#pragma once

#include "vst/aeffect.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tavren::host {

// One request the plug-in made through the host callback.
struct HostRequest {
    std::int32_t opcode;
    std::int32_t index;
    vst::intptr value;
    float opt;
};

class HostedPlugin {
public:
    // Loads the library; loaded() tells whether it worked and error() why not.
    explicit HostedPlugin(const std::string& libraryPath, const char* entryName = "VSTPluginMain");
    ~HostedPlugin();
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    bool loaded() const { return effect_ != nullptr; }
    const std::string& error() const { return error_; }
    vst::AEffect* effect() const { return effect_; }
    // The exported entry point, for making further instances by hand.
    void* entryPoint() const { return entry_; }

    vst::intptr dispatch(std::int32_t opcode, std::int32_t index = 0, vst::intptr value = 0,
                         void* ptr = nullptr, float opt = 0.0f);
    std::string text(std::int32_t opcode, std::int32_t index = 0);
    void setParameter(int index, float value);
    float getParameter(int index);
    void process(float** inputs, float** outputs, std::int32_t frames);
    std::string chunk();
    bool setChunk(const std::string& text);
    void sendNoteOn(int note = 60, int velocity = 100, int deltaFrames = 0);
    // Sends effClose; the record stays valid, as the interface promises.
    void close();

    // The host's side of the conversation. The plug-in may call back from several threads at
    // once; requests is written under requestsMutex, and tests read it once those threads end.
    std::vector<HostRequest> requests;
    std::mutex requestsMutex;
    vst::VstTimeInfo timeInfo{};
    bool answerTime = true;

private:
    static vst::intptr callback(vst::AEffect* effect, std::int32_t opcode, std::int32_t index,
                                vst::intptr value, void* ptr, float opt);

    void* library_ = nullptr;
    void* entry_ = nullptr;
    vst::AEffect* effect_ = nullptr;
    bool closed_ = false;
    std::string error_;
};

// Where the build put the plug-in, from TAVREN_PLUGIN or next to the running program.
std::string defaultPluginPath();

} // namespace tavren::host
