// Renders the editor of an in-process plug-in instance off-screen and writes it as PNG:
//   tavrengrind-snapshot FILE.png [--program N] [--zoom 0.8] [--tripped] [--audio SECONDS]
//                        [--entry PARAM KEYS]
// --entry arms the value entry on parameter PARAM and types KEYS into it, as a click on the
// knob and the keys would.
// --audio runs a saw through the instance first, with a MIDI dive requested near the end, so the
// scope, meters and read-outs show what the engine made of it.
#include "editor/editor_snapshot.h"
#include "editor/editor_state.h"
#include "platform/clock.h"
#include "plugin/plugin_instance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string pngPath;
    int program = -1;
    float zoom = 1.0f;
    bool tripped = false;
    double audioSeconds = 0.0;
    int entryParam = -1;
    std::string entryKeys;
};

int usage() {
    std::fprintf(stderr, "usage: tavrengrind-snapshot FILE.png [--program N] [--zoom SCALE] "
                         "[--tripped] [--audio SECONDS] [--entry PARAM KEYS]\n");
    return 2;
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--program" && hasValue) {
            options.program = std::atoi(argv[++i]);
        } else if (arg == "--zoom" && hasValue) {
            options.zoom = std::strtof(argv[++i], nullptr);
        } else if (arg == "--audio" && hasValue) {
            options.audioSeconds = std::strtod(argv[++i], nullptr);
        } else if (arg == "--entry" && i + 2 < argc) {
            options.entryParam = std::atoi(argv[++i]);
            options.entryKeys = argv[++i];
        } else if (arg == "--tripped") {
            options.tripped = true;
        } else if (!arg.empty() && arg[0] != '-' && options.pngPath.empty()) {
            options.pngPath = arg;
        } else {
            return false;
        }
    }
    return !options.pngPath.empty() && options.zoom >= 0.25f && options.zoom <= 4.0f &&
           options.audioSeconds >= 0.0 && options.audioSeconds <= 600.0;
}

// A 110 Hz saw at 0.8 through the instance in blocks of 512; the dive is asked for a quarter of
// a second before the end, so it is still running when the picture is taken.
void renderAudio(tavren::PluginInstance& instance, double seconds) {
    constexpr int kBlock = 512;
    constexpr double kRate = 44100.0;
    constexpr double kSawHz = 110.0;
    const auto total = static_cast<long>(seconds * kRate);
    const long diveAt = std::max(0L, total - static_cast<long>(0.25 * kRate));
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    double phase = 0.0;
    bool diveRequested = false;
    for (long done = 0; done < total; done += kBlock) {
        const int frames = static_cast<int>(std::min<long>(kBlock, total - done));
        for (int n = 0; n < frames; ++n) {
            const auto saw = static_cast<float>(0.8 * (2.0 * phase - 1.0));
            inL[static_cast<std::size_t>(n)] = saw;
            inR[static_cast<std::size_t>(n)] = saw;
            phase += kSawHz / kRate;
            if (phase >= 1.0) phase -= 1.0;
        }
        if (!diveRequested && done + frames > diveAt) {
            instance.engine.requestMidiDive();
            diveRequested = true;
        }
        instance.processReplacing(inputs, outputs, frames);
    }
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return usage();

    auto instance = std::make_unique<tavren::PluginInstance>(nullptr);
    if (options.program >= 0) {
        if (options.program >= instance->programCount()) {
            std::fprintf(stderr, "tavrengrind-snapshot: no program %d (0..%d)\n", options.program,
                         instance->programCount() - 1);
            return 2;
        }
        instance->setProgram(options.program);
    }
    if (options.audioSeconds > 0.0) renderAudio(*instance, options.audioSeconds);
    if (options.tripped) instance->shieldBypass.store(true, std::memory_order_relaxed);

    if (options.entryParam >= 0 && options.entryParam < tavren::kParamCount) {
        tavren::ValueEntry& entry = instance->editor.valueEntry;
        entry.arm(options.entryParam);
        for (const char key : options.entryKeys)
            entry.keyChar(key, tavren::platform::tickMilliseconds());
    }
    tavren::EditorState state;
    state.zoomed = options.zoom != 1.0f;
    state.uiScale = options.zoom;
    if (!tavren::writeEditorSnapshot(*instance, state, options.zoom, options.pngPath)) {
        std::fprintf(stderr, "tavrengrind-snapshot: could not write %s\n", options.pngPath.c_str());
        return 1;
    }
    std::printf("%s\n", options.pngPath.c_str());
    return 0;
}
