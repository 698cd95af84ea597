// The editor's picture: the static background (drawn once per client size) and the dynamic frame
// content drawn over a copy of it every paint. Both draw in layout units (1140 x 680); the
// context's transform already maps them to the client size.
#pragma once

#include "editor/editor_state.h"
#include "platform/gfx.h"

namespace tavren {

class PluginInstance;

void paintBackground(gfx::DrawContext& dc, const PluginInstance& instance, EditorState& state);
void paintFrame(gfx::DrawContext& dc, const PluginInstance& instance, EditorState& state);

} // namespace tavren
