#include "editor/editor_paint.h"

#include "editor/header_view.h"
#include "editor/knob_view.h"
#include "editor/panel_views.h"
#include "plugin/plugin_instance.h"

namespace tavren {

void paintBackground(gfx::DrawContext& dc, const PluginInstance& instance, EditorState& state,
                     KnobBases bases) {
    (void)instance;
    drawBackground(dc);
    // Only the knobs' own faces cover their bases later, so drawing the bases here keeps the
    // stacking of the frame order.
    if (bases == KnobBases::inBackground) drawKnobBases(dc, state);
}

void paintFrame(gfx::DrawContext& dc, const PluginInstance& instance, EditorState& state,
                KnobBases bases) {
    const AnalysisFeed& feed = instance.engine.analysis;
    drawHeaderControls(dc, instance, state);
    drawScopeTraces(dc, feed);
    drawReadouts(dc, feed);
    drawDivePad(dc, instance, state);
    drawModeSelectors(dc, instance);
    drawKnobs(dc, instance, state, bases == KnobBases::inFrame);
    drawPlungeDisplay(dc, feed);
    drawMeters(dc, feed);
    drawFooter(dc);
    // Drawn last, so it covers the knobs in the middle of the editor.
    if (instance.shieldBypass.load(std::memory_order_relaxed)) drawShieldOverlay(dc);
}

} // namespace tavren
