/*
 * Pulls input from the source block by block, passes it through the plug-in and hands the output
 * to the writer, with the tempo and sample position kept where the plug-in can read them.
 * prepareHost has to run before render, which sends no sample rate or block size itself. A single
 * frame counter, position, drives the block lengths, the dives and the progress.
 */
#include "tools/render/render_loop.h"

#include <algorithm>
#include <chrono>

namespace tavren::render {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

void prepareHost(host::HostedPlugin& plugin, double sampleRate, int blockSize) {
    plugin.dispatch(vst::effOpen);
    plugin.dispatch(vst::effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    plugin.dispatch(vst::effSetBlockSize, 0, blockSize);
}

RenderStats render(host::HostedPlugin& plugin, const RenderPlan& plan, const AudioSource& source,
                   AudioFileWriter& writer, ProgressBar& progress) {
    const auto block = static_cast<std::size_t>(plan.blockSize);
    std::vector<float> inL(block), inR(block), outL(block), outR(block);
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};

    std::vector<std::int64_t> dives = plan.diveFrames;
    std::sort(dives.begin(), dives.end());
    std::size_t nextDive = 0;

    plugin.timeInfo.sampleRate = plan.sampleRate;
    plugin.timeInfo.tempo = plan.tempoBpm;
    plugin.timeInfo.flags = vst::kVstTempoValid;

    RenderStats stats;
    const Clock::time_point start = Clock::now();
    plugin.dispatch(vst::effMainsChanged, 0, 1);
    std::int64_t position = 0;
    while (position < plan.frames) {
        int frames =
            static_cast<int>(std::min<std::int64_t>(plan.blockSize, plan.frames - position));
        // With blocks of 512 and a dive at 700, the blocks start at 0, 512 and 700, the middle one
        // 188 frames long. A dive exactly at position must not split, or the block would be empty.
        if (nextDive < dives.size() && dives[nextDive] > position &&
            dives[nextDive] < position + frames)
            frames = static_cast<int>(dives[nextDive] - position);

        const int got = source(inL.data(), inR.data(), frames);
        if (got <= 0) break;
        // Comes after the read, so no note goes out once the input has ended. Dives that share a
        // frame each send their own note.
        for (; nextDive < dives.size() && dives[nextDive] <= position; ++nextDive)
            plugin.sendNoteOn();

        plugin.timeInfo.samplePos = static_cast<double>(position);
        // Only the latest requests matter here; a long render would otherwise keep them all.
        plugin.requests.clear();
        const Clock::time_point before = Clock::now();
        plugin.process(inputs, outputs, got);
        stats.pluginSeconds += secondsSince(before);

        writer.write(outL.data(), outR.data(), got);
        position += got;
        progress.update(position);
        // Compared with the frames asked for, not with blockSize, because a block cut at a dive is
        // short without being the last.
        if (got < frames) break;
    }
    plugin.dispatch(vst::effMainsChanged, 0, 0);
    stats.wallSeconds = secondsSince(start);
    stats.frames = position;
    progress.finish();
    return stats;
}

} // namespace tavren::render
