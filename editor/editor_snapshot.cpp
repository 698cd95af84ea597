#include "editor/editor_snapshot.h"

#include "editor/editor_layout.h"

namespace tavren {

namespace {

int scaledSize(float uiScale, float units) {
    return static_cast<int>(uiScale * units + 0.5f);
}

} // namespace

bool renderEditorFrame(const PluginInstance& instance, EditorState& state, float uiScale,
                       EditorPicture& picture) {
    return composeEditorFrame(picture, instance, state, scaledSize(uiScale, layout::kSurfaceWidth),
                              scaledSize(uiScale, layout::kSurfaceHeight));
}

bool writeEditorSnapshot(const PluginInstance& instance, EditorState& state, float uiScale,
                         const std::string& pngPath) {
    EditorPicture picture;
    if (!renderEditorFrame(instance, state, uiScale, picture)) return false;
    return gfx::writePng(picture.frame, pngPath);
}

} // namespace tavren
