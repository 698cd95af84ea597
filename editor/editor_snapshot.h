// The editor's picture rendered off-screen, without a window or a display, and written as PNG.
#pragma once

#include "editor/editor_state.h"
#include "platform/gfx.h"

#include <string>

namespace tavren {

class PluginInstance;

// Renders background and frame into frame, sized 1140 x 680 times uiScale (rounded), the way a
// paint composes them: the background into its own layer, copied, then the frame over it.
bool renderEditorFrame(const PluginInstance& instance, EditorState& state, float uiScale,
                       gfx::Layer& background, gfx::Layer& frame);

bool writeEditorSnapshot(const PluginInstance& instance, EditorState& state, float uiScale,
                         const std::string& pngPath);

} // namespace tavren
