// Any bytes a host hands over as a saved chunk: the instance must neither crash nor leave a value
// outside 0..1 or a program number outside the list.
#include "plugin/plugin_instance.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

tavren::PluginInstance& instance() {
    static tavren::PluginInstance* shared = new tavren::PluginInstance(nullptr);
    return *shared;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavren::PluginInstance& plugin = instance();
    // An exact-size copy, so that reading one byte past the count is caught by the sanitizer.
    std::vector<char> bytes(data, data + size);
    vst::AEffect* effect = plugin.record();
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
