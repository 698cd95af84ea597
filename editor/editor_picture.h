// The editor's picture as the window and the off-screen snapshot both compose it: the background
// layer, the frame layer over it, and the inputs every view of the frame was drawn from, so
// that a frame draws again only the views whose inputs changed, and only inside their cells.
#pragma once

#include "editor/editor_paint.h"
#include "editor/frame_views.h"
#include "platform/gfx.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tavren {

class EditorHost;
struct EditorState;

struct EditorPicture {
    gfx::Layer background;
    gfx::Layer frame;
    // Where the views of the changed cells are drawn before those cells go to the frame.
    gfx::Layer scratch;
    // The faces of the views that have one, each over the background in its cell, and what
    // each was drawn from; a face is kept only for a view whose cell no other view reaches.
    gfx::Layer faces;
    std::array<std::vector<std::uint32_t>, kFrameViewCount> faceShown;
    std::array<bool, kFrameViewCount> faceKept{};
    // What each view of the frame was drawn from; meaningful while `whole` is set.
    std::array<std::vector<std::uint32_t>, kFrameViewCount> shown;
    // The frame holds a complete picture of its size.
    bool whole = false;
    // The pixel rectangles the last composition drew (they may overlap); empty when nothing
    // had changed.
    std::vector<gfx::RectI> changed;

    // Empties both layers; the next composition draws everything.
    void release();
};

// Brings the frame up to date for a client of width x height pixels. The background is drawn
// when its size changes, the whole frame when it is new or of another size, and otherwise only
// the cells of the views whose inputs changed, each cell redrawn in frame order from the
// background up, to the same pixels as a whole frame. False for a size below 1 or layers that
// cannot be made.
bool composeEditorFrame(EditorPicture& picture, const EditorHost& host, EditorState& state,
                        int width, int height, KnobBases bases = KnobBases::inBackground);

// A view's cell in the pixels of a width x height client: every pixel its drawing can touch.
gfx::RectI viewPixels(int view, int width, int height);

} // namespace tavren
