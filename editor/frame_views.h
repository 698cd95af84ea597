// The frame as a list of views: each view is one part of the frame order with the rectangle it
// draws in and the inputs its picture depends on. Comparing a view's inputs with the ones its
// shown picture was drawn from tells whether it has to be drawn again; a view that has not
// changed keeps its pixels, and so does everything outside the changed rectangles.
#pragma once

#include "editor/editor_layout.h"
#include "editor/editor_paint.h"
#include "editor/panel_views.h"
#include "platform/gfx.h"

#include <cstdint>
#include <vector>

namespace tavren {

class EditorHost;
struct EditorState;

// The views in frame order: what a later view draws lies over what an earlier one drew.
enum FrameView : int {
    headerView,
    scopeView,
    firstReadoutView, // one view per read-out under the scope, left to right
    divePadView = firstReadoutView + kReadoutCount,
    firstModeView,                     // one view per mode selector row, in the table's order
    firstKnobView = firstModeView + 4, // one view per knob table row (with its entry box)
    plungeView = firstKnobView + static_cast<int>(layout::knobTable.size()),
    metersView,
    footerView,
    shieldView,
    kFrameViewCount
};

// The rectangle (layout units) that holds everything the view can draw.
layout::Rect viewCell(int view);

// The values the view's picture is drawn from, as exact bits: two equal lists draw the same
// pixels. The list is replaced.
void viewInputs(int view, const EditorHost& host, const EditorState& state,
                std::vector<std::uint32_t>& inputs);

// Draws the view over what the frame holds beneath it (the background, or earlier views).
void drawView(int view, gfx::DrawContext& dc, const EditorHost& host, EditorState& state,
              KnobBases bases);

// Views that move with the audio over a face that changes seldom (the dive pad, the plunge
// display, the meters): their face can be kept as pixels and only the moving part drawn over
// it. drawViewFace then drawViewMoving draws the same pixels as drawView.
bool hasFace(int view);
// The values the view's face is drawn from, as viewInputs gives them for the whole view.
void faceInputs(int view, const EditorHost& host, const EditorState& state,
                std::vector<std::uint32_t>& inputs);
void drawViewFace(int view, gfx::DrawContext& dc, const EditorHost& host, EditorState& state);
void drawViewMoving(int view, gfx::DrawContext& dc, const EditorHost& host);

} // namespace tavren
