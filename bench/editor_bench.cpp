// What one editor frame costs: the background copied from its cached layer and the dynamic
// content drawn over it, at 100 and 80 percent. The 40 Hz timer makes 25 ms the frame budget;
// the target is at most 3 ms per frame on one core.
#include "editor/editor_window.h"
#include "plugin/plugin_instance.h"

#include <benchmark/benchmark.h>

namespace {

void composeFrame(benchmark::State& state, int width, int height) {
    tavren::PluginInstance instance(nullptr);
    instance.idle.store(false);                  // audio running: the frame shows live values
    instance.editor.composeFrame(width, height); // draws the background once
    for (auto _ : state) {
        instance.editor.composeFrame(width, height);
        benchmark::DoNotOptimize(instance.editor.frameLayer().pixel(width / 2, height / 2));
    }
}

void BM_PaintEditorFull(benchmark::State& state) {
    composeFrame(state, 1140, 680);
}
void BM_PaintEditorZoomed(benchmark::State& state) {
    composeFrame(state, 912, 544);
}

BENCHMARK(BM_PaintEditorFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintEditorZoomed)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
