// Renders the editor of an in-process plug-in instance off-screen and writes it as PNG:
//   tavrengrind-snapshot FILE.png [--program N] [--chunk STATE] [--zoom 0.8] [--tripped]
//                        [--audio SECONDS] [--replay FILE.f32 [--sample-rate HZ] [--tempo BPM]
//                        [--block N] [--dive-at FRAME]...] [--entry PARAM KEYS]
// --entry arms the value entry on parameter PARAM and types KEYS into it, as a click on the
// knob and the keys would.
// --audio runs a saw through the instance first, with a MIDI dive requested near the end, so the
// scope, meters and read-outs show what the engine made of it.
// --replay runs interleaved stereo 32-bit floats through it instead, in blocks of N at the host
// tempo given, with a MIDI dive at each FRAME: tavrengrind-render hands over the end of a render
// this way.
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
    std::string chunk;
    std::string replayPath;
    double sampleRate = 44100.0;
    double tempoBpm = 120.0;
    int blockSize = 512;
    std::vector<long long> diveFrames;
    int entryParam = -1;
    std::string entryKeys;
};

int usage() {
    std::fprintf(stderr, "usage: tavrengrind-snapshot FILE.png [--program N] [--chunk STATE] "
                         "[--zoom SCALE] [--tripped] [--audio SECONDS] [--replay FILE.f32 "
                         "[--sample-rate HZ] [--tempo BPM] [--block N] [--dive-at FRAME]...] "
                         "[--entry PARAM KEYS]\n");
    return 2;
}

// The host's side for a replay: the tempo the render ran at.
double replayTempoBpm(void* options) {
    return static_cast<const Options*>(options)->tempoBpm;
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
        } else if (arg == "--chunk" && hasValue) {
            options.chunk = argv[++i];
        } else if (arg == "--replay" && hasValue) {
            options.replayPath = argv[++i];
        } else if (arg == "--sample-rate" && hasValue) {
            options.sampleRate = std::strtod(argv[++i], nullptr);
        } else if (arg == "--tempo" && hasValue) {
            options.tempoBpm = std::strtod(argv[++i], nullptr);
        } else if (arg == "--block" && hasValue) {
            options.blockSize = std::atoi(argv[++i]);
        } else if (arg == "--dive-at" && hasValue) {
            options.diveFrames.push_back(std::atoll(argv[++i]));
        } else if (arg == "--tripped") {
            options.tripped = true;
        } else if (!arg.empty() && arg[0] != '-' && options.pngPath.empty()) {
            options.pngPath = arg;
        } else {
            return false;
        }
    }
    return !options.pngPath.empty() && options.zoom >= 0.25f && options.zoom <= 4.0f &&
           options.audioSeconds >= 0.0 && options.audioSeconds <= 600.0 &&
           options.sampleRate >= 8000.0 && options.sampleRate <= 384000.0 &&
           options.blockSize >= 1 && options.blockSize <= 65536;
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
            instance.engine().requestMidiDive();
            diveRequested = true;
        }
        instance.process(inputs, outputs, frames);
    }
}

// The replay file through the instance, as the render went: blocks of options.blockSize, split
// where a dive starts so that it starts on its frame.
bool replay(tavren::PluginInstance& instance, const Options& options) {
    std::FILE* file = std::fopen(options.replayPath.c_str(), "rb");
    if (file == nullptr) return false;
    const auto block = static_cast<std::size_t>(options.blockSize);
    std::vector<float> interleaved(block * 2), inL(block), inR(block), outL(block), outR(block);
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    std::vector<long long> dives = options.diveFrames;
    std::sort(dives.begin(), dives.end());
    std::size_t nextDive = 0;
    long long position = 0;
    for (;;) {
        std::size_t frames = block;
        if (nextDive < dives.size() && dives[nextDive] > position &&
            dives[nextDive] < position + static_cast<long long>(frames))
            frames = static_cast<std::size_t>(dives[nextDive] - position);
        const std::size_t got = std::fread(interleaved.data(), sizeof(float) * 2, frames, file);
        if (got == 0) break;
        for (std::size_t n = 0; n < got; ++n) {
            inL[n] = interleaved[2 * n];
            inR[n] = interleaved[2 * n + 1];
        }
        for (; nextDive < dives.size() && dives[nextDive] <= position; ++nextDive)
            instance.engine().requestMidiDive();
        instance.process(inputs, outputs, static_cast<std::int32_t>(got));
        position += static_cast<long long>(got);
        if (got < frames) break;
    }
    std::fclose(file);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return usage();

    tavren::HostLink host;
    if (!options.replayPath.empty()) host = {.context = &options, .tempoBpm = replayTempoBpm};
    auto instance = std::make_unique<tavren::PluginInstance>(host);
    if (options.program >= 0) {
        if (options.program >= instance->programCount()) {
            std::fprintf(stderr, "tavrengrind-snapshot: no program %d (0..%d)\n", options.program,
                         instance->programCount() - 1);
            return 2;
        }
        instance->setProgram(options.program);
    }
    if (!options.chunk.empty() &&
        !instance->applyChunk(options.chunk.data(), options.chunk.size())) {
        std::fprintf(stderr, "tavrengrind-snapshot: the state chunk was not accepted\n");
        return 2;
    }
    if (options.audioSeconds > 0.0) renderAudio(*instance, options.audioSeconds);
    if (!options.replayPath.empty()) {
        instance->setSampleRate(static_cast<float>(options.sampleRate));
        if (!replay(*instance, options)) {
            std::fprintf(stderr, "tavrengrind-snapshot: cannot read %s\n",
                         options.replayPath.c_str());
            return 1;
        }
    }
    if (options.tripped) instance->tripShield();

    tavren::EditorState state;
    state.zoomed = options.zoom != 1.0f;
    state.uiScale = options.zoom;
    if (options.entryParam >= 0 && options.entryParam < tavren::kParamCount) {
        tavren::ValueEntry& entry = state.valueEntry;
        entry.arm(options.entryParam);
        for (const char key : options.entryKeys)
            entry.keyChar(key, tavren::platform::tickMilliseconds());
    }
    if (!tavren::writeEditorSnapshot(instance->editorHost(), state, options.zoom,
                                     options.pngPath)) {
        std::fprintf(stderr, "tavrengrind-snapshot: could not write %s\n", options.pngPath.c_str());
        return 1;
    }
    std::printf("%s\n", options.pngPath.c_str());
    return 0;
}
