// The editor's picture rendered off-screen, without a window or a display, and written as PNG.
#pragma once

#include "editor/editor_picture.h"
#include "editor/editor_state.h"
#include "platform/gfx.h"

#include <string>

namespace tavren {

class EditorHost;

// Brings the picture's frame up to date at 1140 x 680 times uiScale (rounded), through the same
// composition as the window's paint.
bool renderEditorFrame(const EditorHost& host, EditorState& state, float uiScale,
                       EditorPicture& picture);

bool writeEditorSnapshot(const EditorHost& host, EditorState& state, float uiScale,
                         const std::string& pngPath);

} // namespace tavren
