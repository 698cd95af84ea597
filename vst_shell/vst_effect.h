// One VST 2.4 instance: the format-neutral plug-in instance behind the record a host holds, and
// what that host's interface needs beside it (its callback, the editor rectangle it reads).
#pragma once

#include "plugin/plugin_instance.h"
#include "vst/aeffect.h"

#include <cstdint>

namespace tavren {

class VstEffect {
public:
    static constexpr std::int32_t kUniqueId = vst::fourCharCode('T', 'v', 'G', 'r');

    // The record is made with the instance; a null host callback asks the host nothing.
    explicit VstEffect(vst::HostCallback host);
    VstEffect(const VstEffect&) = delete;
    VstEffect& operator=(const VstEffect&) = delete;

    // The host's requests outside the audio and parameter callbacks; the thread each opcode may
    // come from is noted in dispatcher.cpp.
    vst::intptr dispatch(std::int32_t opcode, std::int32_t index, vst::intptr value, void* ptr,
                         float opt);

    vst::AEffect* record() const { return record_; }
    vst::HostCallback host() const { return host_; }
    PluginInstance& instance() { return instance_; }

private:
    const vst::HostCallback host_;
    vst::AEffect* record_ = nullptr;
    vst::ERect editorRect_{}; // [ui-thread] what effEditGetRect hands out
    PluginInstance instance_;
};

} // namespace tavren
