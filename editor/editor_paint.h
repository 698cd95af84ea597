// The editor's picture: the static background (drawn once per client size) and the dynamic frame
// content drawn over a copy of it every paint. Both draw in layout units (1140 x 680); the
// context's transform already maps them to the client size.
#pragma once

#include "editor/editor_state.h"
#include "platform/gfx.h"

namespace tavren {

class EditorHost;

// Where the knobs' bases (ticks, body, track ring) are drawn. The editor draws them into the
// background; drawing them with every frame instead gives the same picture at a higher cost
// and serves as its reference. Both calls of one picture must use the same placement.
enum class KnobBases { inBackground, inFrame };

void paintBackground(gfx::DrawContext& dc, const EditorHost& host, EditorState& state,
                     KnobBases bases = KnobBases::inBackground);
void paintFrame(gfx::DrawContext& dc, const EditorHost& host, EditorState& state,
                KnobBases bases = KnobBases::inBackground);

} // namespace tavren
