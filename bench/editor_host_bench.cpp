// What an open editor costs a host: the built plug-in loaded through its entry point, audio
// played as a host plays it (a block of noise at -12 dBFS, then effEditIdle, every 10 ms), first
// with the editor closed and then open in a window on an X server, and the CPU time the process
// used in each span. The difference is the editor's share of a core.
//
//   tavren_editor_host_bench [--seconds S] [--plugin PATH]
#include "tests/editor/x_test_host.h"
#include "tools/host/hosted_plugin.h"
#include "vst/aeffect.h"

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Span {
    double cpuSeconds = 0;
    double wallSeconds = 0;
    double idleCpuSeconds = 0;    // of which inside effEditIdle
    double processCpuSeconds = 0; // of which inside processReplacing
};

// Plays for the given time: one 10 ms block and one idle call per round.
Span play(tavren::host::HostedPlugin& plugin, double seconds) {
    constexpr int kFrames = 441; // 10 ms at 44.1 kHz
    std::vector<float> left(kFrames), right(kFrames), outL(kFrames), outR(kFrames);
    float* in[] = {left.data(), right.data()};
    float* out[] = {outL.data(), outR.data()};
    std::mt19937 noise(17);
    std::uniform_real_distribution<float> level(-0.25f, 0.25f); // -12 dBFS peak
    double inProcess = 0;
    double inIdle = 0;
    const double cpuStart = processCpuSeconds();
    const auto start = Clock::now();
    auto next = start;
    while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
        for (int i = 0; i < kFrames; ++i) {
            left[static_cast<std::size_t>(i)] = level(noise);
            right[static_cast<std::size_t>(i)] = level(noise);
        }
        const double t0 = threadCpuSeconds();
        plugin.process(in, out, kFrames);
        const double t1 = threadCpuSeconds();
        plugin.dispatch(vst::effEditIdle);
        const double t2 = threadCpuSeconds();
        inProcess += t1 - t0;
        inIdle += t2 - t1;
        plugin.requests.clear();
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
    }
    return {processCpuSeconds() - cpuStart,
            std::chrono::duration<double>(Clock::now() - start).count(), inIdle, inProcess};
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 8.0;
    std::string pluginPath = tavren::host::defaultPluginPath();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--plugin") == 0) pluginPath = argv[i + 1];
    }
    const std::string why = tavren::test::ensureXServer();
    if (!why.empty()) {
        std::fprintf(stderr, "no X server: %s\n", why.c_str());
        return 1;
    }
    tavren::test::XTestHost x;
    if (!x.connected()) return 1;
    void* parent = x.createParent(1140, 680);

    tavren::host::HostedPlugin plugin(pluginPath);
    if (!plugin.loaded()) {
        std::fprintf(stderr, "%s\n", plugin.error().c_str());
        return 1;
    }
    plugin.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    plugin.dispatch(vst::effSetBlockSize, 0, 441);
    plugin.dispatch(vst::effMainsChanged, 0, 1);
    plugin.dispatch(vst::effSetProgram, 0, 0);

    play(plugin, 0.5); // the engine settles
    const Span closed = play(plugin, seconds);
    if (plugin.dispatch(vst::effEditOpen, 0, 0, parent) != 1) {
        std::fprintf(stderr, "the editor did not open\n");
        return 1;
    }
    play(plugin, 0.5); // the first frame, fonts and knob images
    const Span open = play(plugin, seconds);
    plugin.dispatch(vst::effEditClose);

    const double editorShare =
        (open.cpuSeconds / open.wallSeconds - closed.cpuSeconds / closed.wallSeconds) * 100.0;
    std::printf("editor closed: %.2f s CPU in %.1f s (%.1f %% of a core)\n", closed.cpuSeconds,
                closed.wallSeconds, 100.0 * closed.cpuSeconds / closed.wallSeconds);
    std::printf("editor open:   %.2f s CPU in %.1f s (%.1f %% of a core)\n", open.cpuSeconds,
                open.wallSeconds, 100.0 * open.cpuSeconds / open.wallSeconds);
    std::printf("the open editor: %.1f %% of a core\n", editorShare);
    std::printf("editor open: %.2f s in effEditIdle, %.2f s in processReplacing\n",
                open.idleCpuSeconds, open.processCpuSeconds);
    return 0;
}
