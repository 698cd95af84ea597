#include "editor/editor_snapshot.h"

#include "editor/editor_layout.h"
#include "editor/editor_paint.h"

namespace tavren {

namespace {

int scaledSize(float uiScale, float units) {
    return static_cast<int>(uiScale * units + 0.5f);
}

} // namespace

bool renderEditorFrame(const PluginInstance& instance, EditorState& state, float uiScale,
                       gfx::Layer& background, gfx::Layer& frame) {
    const int w = scaledSize(uiScale, layout::kSurfaceWidth);
    const int h = scaledSize(uiScale, layout::kSurfaceHeight);
    const float sx = static_cast<float>(w) / layout::kSurfaceWidth;
    const float sy = static_cast<float>(h) / layout::kSurfaceHeight;

    if (background.empty() || background.width() != w || background.height() != h) {
        if (!background.create(w, h)) return false;
        gfx::DrawContext dc(background);
        if (!dc.valid()) return false;
        dc.scale(sx, sy);
        paintBackground(dc, instance, state);
    }
    if (frame.empty() || frame.width() != w || frame.height() != h) {
        if (!frame.create(w, h)) return false;
    }
    frame.copyFrom(background);
    gfx::DrawContext dc(frame);
    if (!dc.valid()) return false;
    dc.scale(sx, sy);
    paintFrame(dc, instance, state);
    return true;
}

bool writeEditorSnapshot(const PluginInstance& instance, EditorState& state, float uiScale,
                         const std::string& pngPath) {
    gfx::Layer background;
    gfx::Layer frame;
    if (!renderEditorFrame(instance, state, uiScale, background, frame)) return false;
    return gfx::writePng(frame, pngPath);
}

} // namespace tavren
