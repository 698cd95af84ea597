#include "editor/editor_paint.h"

#include "editor/editor_host.h"
#include "editor/frame_views.h"
#include "editor/knob_view.h"
#include "editor/panel_views.h"

namespace tavren {

void paintBackground(gfx::DrawContext& dc, const EditorHost& host, EditorState& state,
                     KnobBases bases) {
    (void)host;
    drawBackground(dc);
    // Only the knobs' own faces cover their bases later, so drawing the bases here keeps the
    // stacking of the frame order.
    if (bases == KnobBases::inBackground) drawKnobBases(dc, state);
}

void paintFrame(gfx::DrawContext& dc, const EditorHost& host, EditorState& state, KnobBases bases) {
    for (int view = 0; view < kFrameViewCount; ++view)
        drawView(view, dc, host, state, bases);
}

} // namespace tavren
