// Any bytes a host hands over as a saved chunk: the instance must neither crash nor leave a value
// outside 0..1 or a program number outside the list.
#include "vst_shell/effect_record.h"
#include "vst_shell/vst_effect.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// One instance behind its VST 2.4 record for the whole run, as a host that keeps it open.
vst::AEffect* record() {
    static vst::AEffect* shared = (new tavren::VstEffect(nullptr))->record();
    return shared;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vst::AEffect* effect = record();
    tavren::PluginInstance& plugin = tavren::liveEffect(effect)->instance();
    // An exact-size copy, so that reading one byte past the count is caught by the sanitizer.
    std::vector<char> bytes(data, data + size);
    effect->dispatcher(effect, vst::effSetChunk, 0, static_cast<vst::intptr>(size),
                       bytes.empty() ? nullptr : bytes.data(), 0.0f);
    for (int i = 0; i < tavren::kParamCount; ++i) {
        const float v = effect->getParameter(effect, i);
        if (!(v >= 0.0f && v <= 1.0f) || std::signbit(v)) std::abort();
    }
    const int program = plugin.currentProgramIndex();
    if (program < 0 || program >= plugin.programCount()) std::abort();
    // The state it leaves must itself be a chunk the plug-in accepts.
    const std::string text = plugin.buildChunk();
    if (!plugin.applyChunk(text.data(), text.size())) std::abort();
    return 0;
}
