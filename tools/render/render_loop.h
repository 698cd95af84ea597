// The host's side of a render: the plug-in is prepared the way a host prepares it, switched on,
// handed one block after another, and switched off again.
#pragma once

#include "tools/host/hosted_plugin.h"
#include "tools/render/audio_file.h"
#include "tools/render/progress_bar.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tavren::render {

// Fills up to frames frames of input and returns how many it gave; fewer means the end.
using AudioSource = std::function<int(float* left, float* right, int frames)>;

struct RenderPlan {
    double sampleRate = 44100.0;
    std::int64_t frames = 0;
    int blockSize = 512;
    double tempoBpm = 120.0;
    std::vector<std::int64_t> diveFrames; // where a MIDI note-on starts a dive
};

struct RenderStats {
    std::int64_t frames = 0;
    double wallSeconds = 0.0;   // the whole loop: input, plug-in and output
    double pluginSeconds = 0.0; // the processing calls alone
};

// effOpen, effSetSampleRate and effSetBlockSize: what a host does before it sets up the state.
void prepareHost(host::HostedPlugin& plugin, double sampleRate, int blockSize);

// Switches the plug-in on, processes the whole source in blocks into the writer and switches
// it off again. A block never spans a dive: the note-on goes out just before the block that
// starts at the dive's frame, so every dive starts on its sample.
RenderStats render(host::HostedPlugin& plugin, const RenderPlan& plan, const AudioSource& source,
                   AudioFileWriter& writer, ProgressBar& progress);

} // namespace tavren::render
