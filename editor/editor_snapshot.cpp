/*
 * Renders the editor at a given scale without a window and saves the finished frame as a PNG.
 */
#include "editor/editor_snapshot.h"

#include "editor/editor_layout.h"

namespace tavren {

namespace {

// Rounds to nearest: 1140 units at 0.77 give 878.
int scaledSize(float uiScale, float units) {
    return static_cast<int>(uiScale * units + 0.5f);
}

} // namespace

bool renderEditorFrame(const EditorHost& host, EditorState& state, float uiScale,
                       EditorPicture& picture) {
    return composeEditorFrame(picture, host, state, scaledSize(uiScale, layout::kSurfaceWidth),
                              scaledSize(uiScale, layout::kSurfaceHeight));
}

bool writeEditorSnapshot(const EditorHost& host, EditorState& state, float uiScale,
                         const std::string& pngPath) {
    // A new picture has no layers yet, so the whole frame is drawn.
    EditorPicture picture;
    if (!renderEditorFrame(host, state, uiScale, picture)) return false;
    return gfx::writePng(picture.frame, pngPath);
}

} // namespace tavren
