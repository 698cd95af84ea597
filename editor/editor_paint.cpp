#include "editor/editor_paint.h"

namespace tavren {

// The bare editor: its background colour, with no panels on it yet.
void paintBackground(gfx::DrawContext& dc, const PluginInstance& instance, EditorState& state) {
    (void)instance;
    (void)state;
    dc.fillRect({0, 0, 1140, 680}, gfx::Brush::solid(0xFF0B1018));
}

void paintFrame(gfx::DrawContext& dc, const PluginInstance& instance, EditorState& state) {
    (void)dc;
    (void)instance;
    (void)state;
}

} // namespace tavren
