#include "editor/editor_paint.h"

#include "editor/header_view.h"
#include "editor/knob_view.h"
#include "editor/panel_views.h"
#include "plugin/plugin_instance.h"

namespace tavren {

void paintBackground(gfx::DrawContext& dc, const PluginInstance& instance, EditorState& state) {
    (void)instance;
    (void)state;
    drawBackground(dc);
}

void paintFrame(gfx::DrawContext& dc, const PluginInstance& instance, EditorState& state) {
    const AnalysisFeed& feed = instance.engine.analysis;
    drawHeaderControls(dc, instance, state);
    drawScopeTraces(dc, feed);
    drawReadouts(dc, feed);
    drawDivePad(dc, instance, state);
    drawModeSelectors(dc, instance);
    drawKnobs(dc, instance, state);
    drawPlungeDisplay(dc, feed);
    drawMeters(dc, feed);
    drawFooter(dc);
    // Drawn last, so it covers the knobs in the middle of the editor.
    if (instance.shieldBypass.load(std::memory_order_relaxed)) drawShieldOverlay(dc);
}

} // namespace tavren
