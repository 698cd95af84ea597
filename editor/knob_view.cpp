/*
 * Draws the rotary knobs and the mode selectors out of the layout tables. drawKnobs walks the knob
 * table and drawKnobRow turns the editor state into a KnobLook for each row; the drawing functions
 * below it know nothing of the state but that look, a value and two texts. A base covers the area
 * its face is painted on, so it has to be on the surface before the face, either earlier in the
 * same call or from a background painted beforehand. The rule that decides about ticks must give
 * the same answer for both halves of a knob.
 */
#include "editor/knob_view.h"

#include "editor/draw_kit.h"
#include "editor/editor_host.h"
#include "editor/editor_layout.h"
#include "editor/editor_state.h"
#include "editor/palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tavren {

namespace {

// std::cos and std::sin take radians, while angles here are kept in degrees.
constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;

// With y growing downwards a larger angle turns clockwise: 135 degrees has a negative cosine and a
// positive sine, so it lands at the lower left.
gfx::PointF polar(float x, float y, float distance, float degrees) {
    return {x + distance * std::cos(degrees * kDegrees),
            y + distance * std::sin(degrees * kDegrees)};
}

// Arcs and ellipses are given by their bounding box, so a centre and a radius are turned into a
// square of side 2r.
gfx::RectF circleBox(float x, float y, float r) {
    return {x - r, y - r, 2.0f * r, 2.0f * r};
}

void drawTicks(gfx::DrawContext& dc, float x, float y, float r) {
    const gfx::Pen pen = gfx::Pen::solid(0x5F768AA6, 1.0f);
    for (int k = 0; k <= 10; ++k) {
        // Ten steps of 27 degrees fill the 270-degree sweep: k = 0 is at 135, k = 5 at 270 (the
        // top) and k = 10 at 405, which is 45. A change of the sweep needs a new step here.
        const float angle = kKnobScaleStart + 27.0f * static_cast<float>(k);
        // The two ends and the middle get the longer mark.
        const bool major = k == 0 || k == 5 || k == 10;
        dc.drawLine(polar(x, y, r + 2.2f, angle), polar(x, y, r + (major ? 5.2f : 3.8f), angle),
                    pen);
    }
}

} // namespace

KnobArc knobValueArc(float value, bool centred) {
    const float v = clampUnit(value);
    if (centred) return {270.0f, (v - 0.5f) * kKnobScaleSweep};
    return {kKnobScaleStart, v * kKnobScaleSweep};
}

void drawKnobBase(gfx::DrawContext& dc, KnobImageCache& cache, float x, float y, float radius,
                  bool ticks) {
    const float r = radius;
    if (ticks) drawTicks(dc, x, y, r);
    drawKnobBody(dc, cache, x, y, r);
    // The ring runs on the circle of radius r - 1.5, the same one drawKnobFace uses for the value
    // arc; change both together or the arc no longer covers its track.
    dc.drawArc(circleBox(x, y, r - 1.5f), kKnobScaleStart, kKnobScaleSweep,
               gfx::Pen::solid(0xFF1E2838, r >= layout::kLargeRadius ? 3.2f : 2.5f, true));
}

void drawKnobFace(gfx::DrawContext& dc, float x, float y, float radius, float value,
                  std::string_view label, std::string_view valueText, const KnobLook& look) {
    const float r = radius;
    const bool large = r >= layout::kLargeRadius;
    const float v = clampUnit(value);
    const gfx::Argb base = look.amber ? palette::amberBase : palette::cyanBase;
    const gfx::Argb bright = look.amber ? palette::amberBright : palette::cyanBright;

    // The same circle as the track ring of drawKnobBase.
    const gfx::RectF track = circleBox(x, y, r - 1.5f);
    const KnobArc arc = knobValueArc(v, look.centred);
    // An arc of one degree or less is left out. On a plain knob that is a value up to 1/270, on a
    // centred one a value within 1/270 of the middle.
    if (std::fabs(arc.sweep) > 1.0f) {
        const gfx::Argb glow = palette::withAlpha(base, look.dragging ? 0x4C : 0x26);
        // The translucent glow goes down first and is wider than the arc on top: 6.0 against 3.2
        // on a large knob leaves 1.4 showing on either side.
        dc.drawArc(track, arc.start, arc.sweep, gfx::Pen::solid(glow, large ? 6.0f : 4.8f, true));
        dc.drawArc(track, arc.start, arc.sweep,
                   gfx::Pen::solid(look.hovered || look.dragging ? bright : base,
                                   large ? 3.2f : 2.55f, true));
    }

    // With ticks the ring moves out to r + 6.5, since the long marks reach r + 5.2.
    if (look.entryTarget) {
        dc.strokeEllipse(circleBox(x, y, r + (look.ticks ? 6.5f : 3.5f)),
                         gfx::Pen::solid(0xA588D6F6, 1.3f));
    }

    // The pointer always measures from the start of the scale, also on centred knobs.
    const float angle = v * kKnobScaleSweep + kKnobScaleStart;
    // The pointer spans 0.22 to 0.65 of the radius, which keeps it inside the track ring; at v =
    // 0.5 the angle is 270 and it points straight up.
    const gfx::PointF tip = polar(x, y, 0.65f * r, angle);
    dc.drawLine(polar(x, y, 0.22f * r, angle), tip,
                gfx::Pen::solid(0xFFEAF2FC, large ? 2.4f : 2.0f, true));
    // The dot is painted after the line so that it covers the line's end.
    dc.fillEllipse(circleBox(tip.x, tip.y, 1.4f), gfx::Brush::solid(bright));

    const FontRecord labelFont = createFont(kUiFamily, large ? 10.0f : 9.0f, fontBold);
    // Label and value text sit above and below the knob, both further out when there are ticks to
    // clear.
    drawTextCentredAt(dc, label, labelFont.font, look.hovered ? bright : 0xFF8898B0, x,
                      y - (r + (look.ticks ? 15.0f : 11.5f)));
    const FontRecord valueFont = createFont(kUiFamily, large ? 10.5f : 9.5f, fontRegular);
    drawTextCentredAt(dc, valueText, valueFont.font,
                      look.hovered || look.dragging ? bright : 0xFFE0EAF6, x,
                      y + r + (look.ticks ? 15.5f : 12.5f));
}

void drawKnob(gfx::DrawContext& dc, KnobImageCache& cache, float x, float y, float radius,
              float value, std::string_view label, std::string_view valueText,
              const KnobLook& look) {
    drawKnobBase(dc, cache, x, y, radius, look.ticks);
    drawKnobFace(dc, x, y, radius, value, label, valueText, look);
}

void drawEntryBox(gfx::DrawContext& dc, const ValueEntry& entry, float x, float y, float radius) {
    if (entry.text.empty()) return;
    // The box is 21 high, so a top 30 above the knob's edge leaves a gap of 9. With y = 50 and
    // radius 24 the top would be -4, so the box goes to 50 + 24 + 22 = 96 instead.
    float top = y - radius - 30.0f;
    if (top < 4.0f) top = y + radius + 22.0f;
    const gfx::RectF box{x - 44.0f, top, 88.0f, 21.0f};
    roundRect(dc, box.x, box.y, box.width, box.height, 4.5f, gfx::Brush::solid(0xF2080D16),
              gfx::Pen::solid(palette::amberBright, 1.35f));
    const FontRecord font = createFont(kUiFamily, 10.0f, fontBold);
    const std::string text = "KEY: " + gfx::widenBytes(entry.text) + "_";
    drawTextInRect(dc, text, font.font, palette::amberBright, box, gfx::Align::centre);
}

// The ticks condition is the one drawKnobRow puts into look.ticks; if the two differed, the face
// would space its texts and entry ring for the wrong base.
void drawKnobBases(gfx::DrawContext& dc, EditorState& state) {
    for (const layout::KnobSpec& row : layout::knobTable)
        drawKnobBase(dc, state.knobImageCache, row.x, row.y, row.radius,
                     row.radius >= layout::kTicksRadius);
}

std::string knobValueText(const EditorHost& host, int row) {
    return host.parameterText(layout::knobTable[static_cast<std::size_t>(row)].param);
}

void drawKnobRow(gfx::DrawContext& dc, const EditorHost& host, EditorState& state, int row,
                 bool withBase) {
    const layout::KnobSpec& spec = layout::knobTable[static_cast<std::size_t>(row)];
    const ValueEntry& entry = state.valueEntry;
    KnobLook look;
    look.centred = spec.centred;
    look.hovered = state.hoverKnob == row;
    // The entry is matched by parameter index, whereas hoverKnob and dragKnob hold row numbers of
    // the table.
    look.entryTarget = entry.paramIndex == spec.param;
    look.dragging = state.dragKnob == row;
    look.amber = spec.amber;
    look.ticks = spec.radius >= layout::kTicksRadius;
    // Without the base the caller must have it on the surface already, as drawKnobBases does for
    // the background.
    if (withBase) drawKnobBase(dc, state.knobImageCache, spec.x, spec.y, spec.radius, look.ticks);
    drawKnobFace(dc, spec.x, spec.y, spec.radius, host.parameter(spec.param), spec.label,
                 knobValueText(host, row), look);
    // The box comes after the face so that it lies on top of its own knob.
    if (look.entryTarget) drawEntryBox(dc, entry, spec.x, spec.y, spec.radius);
}

void drawKnobs(gfx::DrawContext& dc, const EditorHost& host, EditorState& state, bool withBases) {
    for (int i = 0; i < static_cast<int>(layout::knobTable.size()); ++i)
        drawKnobRow(dc, host, state, i, withBases);
}

void drawModeSelector(gfx::DrawContext& dc, const EditorHost& host,
                      const layout::ModeSelector& selector) {
    // The parameter value is mapped to one of selector.count positions, and the button at that
    // position is drawn as selected.
    const int selected = layout::modeIndex(host.parameter(selector.param), selector.count);
    for (int i = 0; i < selector.count; ++i) {
        const layout::Rect& rect = selector.rects[static_cast<std::size_t>(i)];
        drawButton(dc, static_cast<float>(rect.left), static_cast<float>(rect.top),
                   static_cast<float>(selector.width), static_cast<float>(rect.height()),
                   selector.labels[static_cast<std::size_t>(i)], i == selected, selector.amber,
                   false, layout::kModeFontSize, layout::kModeCornerRadius);
    }
}

void drawModeSelectors(gfx::DrawContext& dc, const EditorHost& host) {
    for (const layout::ModeSelector* selector : layout::modeSelectors)
        drawModeSelector(dc, host, *selector);
}

} // namespace tavren
