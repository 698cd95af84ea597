// One editor frame with the background cached: the block copy of the background and every
// dynamic part (knob faces over their bases in the background, scope traces, read-outs, dive
// pad, meters) at 1140 x 680 and at the 80 percent zoom. The editor repaints at 40 Hz while
// anything moves, so 40 times a frame's cost is its share of a core.
#include "editor/editor_paint.h"
#include "editor/editor_state.h"
#include "plugin/plugin_instance.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using namespace tavren;

// Analysis values as they are while audio runs and a dive is under way.
void fillFeed(AnalysisFeed& feed) {
    for (int i = 0; i < AnalysisFeed::kScopeLength; ++i) {
        const float s = 0.8f * std::sin(static_cast<float>(i) * 0.05f);
        feed.scopePre[static_cast<std::size_t>(i)].store(s);
        feed.scopePost[static_cast<std::size_t>(i)].store(std::round(s * 4.0f) / 4.0f);
    }
    feed.scopeWriteIndex.store(137);
    feed.peakInL.store(0.6f);
    feed.peakInR.store(0.4f);
    feed.peakOutL.store(0.8f);
    feed.peakOutR.store(0.7f);
    feed.diveDepthShown.store(0.55f);
    feed.diveShiftShown.store(-13.2f);
    feed.effectiveRateShown.store(3675.0f);
    feed.quantBitsShown.store(4.3f);
}

void paintFrameCached(benchmark::State& run, float uiScale) {
    auto instance = std::make_unique<PluginInstance>(nullptr);
    fillFeed(instance->engine.analysis);
    EditorState state;
    state.hoverKnob = 1;
    state.dragKnob = 1;

    const int width = static_cast<int>(uiScale * 1140.0f + 0.5f);
    const int height = static_cast<int>(uiScale * 680.0f + 0.5f);
    const float sx = static_cast<float>(width) / 1140.0f;
    const float sy = static_cast<float>(height) / 680.0f;
    gfx::Layer background;
    gfx::Layer frame;
    if (!background.create(width, height) || !frame.create(width, height)) {
        run.SkipWithError("no layers");
        return;
    }
    {
        gfx::DrawContext dc(background);
        dc.scale(sx, sy);
        paintBackground(dc, *instance, state);
    }
    {
        // A first frame, as after an open: fonts and text layouts are kept from here on.
        gfx::DrawContext dc(frame);
        dc.scale(sx, sy);
        paintFrame(dc, *instance, state);
    }

    for (auto _ : run) {
        frame.copyFrom(background);
        gfx::DrawContext dc(frame);
        dc.scale(sx, sy);
        paintFrame(dc, *instance, state);
        benchmark::DoNotOptimize(frame.data());
    }
}

void BM_PaintFrameFull(benchmark::State& run) {
    paintFrameCached(run, 1.0f);
}
void BM_PaintFrameZoomed(benchmark::State& run) {
    paintFrameCached(run, 0.8f);
}

BENCHMARK(BM_PaintFrameFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFrameZoomed)->Unit(benchmark::kMillisecond);

} // namespace
