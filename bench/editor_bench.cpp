// One editor frame with the background cached: the block copy of the background and every
// dynamic part (knob faces over their bases in the background, scope traces, read-outs, dive
// pad, meters) at 1140 x 680 and at the 80 percent zoom. The editor repaints at 40 Hz while
// anything moves, so 40 times a frame's cost is its share of a core.
#include "editor/editor_paint.h"
#include "editor/editor_picture.h"
#include "editor/editor_state.h"
#include "plugin/plugin_instance.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using namespace tavren;

// Analysis values as they are while audio runs and a dive is under way.
void fillFeed(AnalysisFeed& feed, float phase = 0.0f) {
    for (int i = 0; i < AnalysisFeed::kScopeLength; ++i) {
        const float s = 0.8f * std::sin(static_cast<float>(i) * 0.05f + phase);
        feed.scopePre[static_cast<std::size_t>(i)].store(s);
        feed.scopePost[static_cast<std::size_t>(i)].store(std::round(s * 4.0f) / 4.0f);
    }
    feed.scopeWriteIndex.store(137);
    feed.peakInL.store(0.6f);
    feed.peakInR.store(0.4f);
    feed.peakOutL.store(0.8f);
    feed.peakOutR.store(0.7f + 0.2f * std::sin(phase));
    feed.diveDepthShown.store(0.55f + 0.1f * std::sin(phase));
    feed.diveShiftShown.store(-13.2f + phase);
    feed.effectiveRateShown.store(3675.0f);
    feed.quantBitsShown.store(4.3f);
}

void paintFrameCached(benchmark::State& run, float uiScale) {
    auto instance = std::make_unique<PluginInstance>();
    fillFeed(instance->engine().analysis);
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
        paintBackground(dc, instance->editorHost(), state);
    }
    {
        // A first frame, as after an open: fonts and text layouts are kept from here on.
        gfx::DrawContext dc(frame);
        dc.scale(sx, sy);
        paintFrame(dc, instance->editorHost(), state);
    }

    for (auto _ : run) {
        frame.copyFrom(background);
        gfx::DrawContext dc(frame);
        dc.scale(sx, sy);
        paintFrame(dc, instance->editorHost(), state);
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

// Scope rings as noise through a heavy program leaves them: the input trace jagged, the output
// a staircase of large steps.
void fillNoiseScope(AnalysisFeed& feed, unsigned seed) {
    std::uint32_t x = seed * 2654435761u + 1u;
    const auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return static_cast<float>(x & 0xFFFF) / 32768.0f - 1.0f;
    };
    for (int i = 0; i < AnalysisFeed::kScopeLength; ++i) {
        const float s = 0.25f * next();
        feed.scopePre[static_cast<std::size_t>(i)].store(s);
        feed.scopePost[static_cast<std::size_t>(i)].store(std::round(s * 12.0f) / 4.0f);
    }
}

// A frame as the editor composes it while audio plays and a dive runs: the analysis views move
// (scope, read-outs, dive pad, plunge display, meters) and nothing else, so only their cells are
// drawn.
void BM_AnalysisFrame(benchmark::State& run) {
    auto instance = std::make_unique<PluginInstance>();
    fillFeed(instance->engine().analysis);
    EditorState state;
    EditorPicture picture;
    composeEditorFrame(picture, instance->editorHost(), state, 1140, 680);
    float phase = 0.0f;
    for (auto _ : run) {
        run.PauseTiming();
        phase += 0.3f;
        fillFeed(instance->engine().analysis, phase);
        if (run.range(0) != 0)
            fillNoiseScope(instance->engine().analysis, static_cast<unsigned>(phase * 10.0f));
        run.ResumeTiming();
        composeEditorFrame(picture, instance->editorHost(), state, 1140, 680);
        benchmark::DoNotOptimize(picture.frame.data());
    }
}
BENCHMARK(BM_AnalysisFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A frame in which nothing changed: the views' inputs are compared, nothing is drawn.
void BM_UnchangedFrame(benchmark::State& run) {
    auto instance = std::make_unique<PluginInstance>();
    fillFeed(instance->engine().analysis);
    EditorState state;
    EditorPicture picture;
    composeEditorFrame(picture, instance->editorHost(), state, 1140, 680);
    for (auto _ : run) {
        composeEditorFrame(picture, instance->editorHost(), state, 1140, 680);
        benchmark::DoNotOptimize(picture.changed.size());
    }
}
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMicrosecond);

// One view drawn over the background in its cell.
void BM_View(benchmark::State& run) {
    const auto view = static_cast<int>(run.range(0));
    auto instance = std::make_unique<PluginInstance>();
    fillFeed(instance->engine().analysis);
    EditorState state;
    EditorPicture picture;
    composeEditorFrame(picture, instance->editorHost(), state, 1140, 680);
    const gfx::RectI cell = viewPixels(view, 1140, 680);
    for (auto _ : run) {
        picture.frame.copyFrom(picture.background, cell);
        gfx::DrawContext dc(picture.frame);
        drawView(view, dc, instance->editorHost(), state, KnobBases::inBackground);
    }
}
BENCHMARK(BM_View)
    ->Arg(scopeView)
    ->Arg(firstReadoutView + 2)
    ->Arg(divePadView)
    ->Arg(plungeView)
    ->Arg(metersView)
    ->Arg(headerView)
    ->Arg(firstKnobView + 1)
    ->Unit(benchmark::kMicrosecond);

} // namespace
