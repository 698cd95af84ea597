// Knobs and mode selectors as the frame draws them, from the layout tables and the parameters.
#pragma once

#include "editor/editor_layout.h"
#include "editor/knob_image.h"
#include "platform/gfx.h"

#include <string>
#include <string_view>

namespace tavren {

class EditorHost;
struct EditorState;
struct ValueEntry;

struct KnobLook {
    bool centred = false;     // the value arc grows from the top in both directions
    bool hovered = false;     // the pointer is over the knob
    bool entryTarget = false; // the value entry is armed on this knob
    bool dragging = false;    // the knob is being dragged
    bool amber = false;       // amber accent instead of cyan
    bool ticks = false;       // tick marks and wider text spacing
};

// Angles of the scale in degrees, clockwise from the positive x axis: the scale starts at 135
// (lower left) and sweeps 270 to 45 (lower right) over the top.
constexpr float kKnobScaleStart = 135.0f;
constexpr float kKnobScaleSweep = 270.0f;

// The value arc of a knob: start angle and signed sweep (negative runs counter-clockwise).
struct KnobArc {
    float start;
    float sweep;
};
KnobArc knobValueArc(float value, bool centred);

// A whole knob: its base, then its face.
void drawKnob(gfx::DrawContext& dc, KnobImageCache& cache, float x, float y, float radius,
              float value, std::string_view label, std::string_view valueText,
              const KnobLook& look);
// What of a knob never changes while the editor is open: the ticks, the body and the track
// ring. Nothing drawn later in a frame overlaps a knob but the knob's own face, so the editor
// draws every base into the background once and only the faces with each frame.
void drawKnobBase(gfx::DrawContext& dc, KnobImageCache& cache, float x, float y, float radius,
                  bool ticks);
// What follows the value and the pointer: value arc, entry ring, pointer, label and value text.
void drawKnobFace(gfx::DrawContext& dc, float x, float y, float radius, float value,
                  std::string_view label, std::string_view valueText, const KnobLook& look);

// The value-entry box above (or, near the top edge, below) the armed knob; only while the entry
// holds text.
void drawEntryBox(gfx::DrawContext& dc, const ValueEntry& entry, float x, float y, float radius);

// The bases of every knob of the table, for the background.
void drawKnobBases(gfx::DrawContext& dc, EditorState& state);
// Every knob of the table in order (its face, after its base when withBases), each followed by
// its entry box when armed.
void drawKnobs(gfx::DrawContext& dc, const EditorHost& host, EditorState& state, bool withBases);

// One row of the knob table: its face (after its base when withBase), then its entry box when
// armed; and the value text it shows.
void drawKnobRow(gfx::DrawContext& dc, const EditorHost& host, EditorState& state, int row,
                 bool withBase);
std::string knobValueText(const EditorHost& host, int row);

void drawModeSelector(gfx::DrawContext& dc, const EditorHost& host,
                      const layout::ModeSelector& selector);
void drawModeSelectors(gfx::DrawContext& dc, const EditorHost& host);

} // namespace tavren
