/*
 * Paints the parts of the editor that don't follow the engine: backdrop, header strip, word mark,
 * panels, scope grid and note boxes. drawBackground runs the sequence from back to front on a
 * fixed 1140 by 680 layout, and the order matters because later opaque fills hide what lies under
 * them. Live content such as the scope traces has to be drawn afterwards, over the boxes left for
 * it.
 */
#include "editor/draw_kit.h"
#include "editor/palette.h"
#include "editor/panel_views.h"

namespace tavren {

namespace {

constexpr float kWordMarkSize = 16.5f;

void drawScrew(gfx::DrawContext& dc, float x, float y) {
    const float r = 3.8f;
    dc.fillEllipse({x - r, y - r, 2.0f * r, 2.0f * r}, gfx::Brush::solid(0xFF10151E));
    dc.strokeEllipse({x - r, y - r, 2.0f * r, 2.0f * r}, gfx::Pen::solid(0x9B38465A, 1.0f));
    dc.drawLine({x - 2.0f, y - 2.0f}, {x + 2.0f, y + 2.0f}, gfx::Pen::solid(0x8C4E5C70, 1.0f));
}

void drawScopeBox(gfx::DrawContext& dc) {
    roundRect(dc, 30.0f, 88.0f, 702.0f, 106.0f, 6.0f, gfx::Brush::solid(palette::insetFill),
              gfx::Pen::solid(palette::insetOutline, 1.0f));
    const gfx::Pen grid = gfx::Pen::solid(0x1A6886AA, 1.0f);
    for (int k = 1; k <= 3; ++k) {
        // Quarter heights: 114.5, 141 and 167.5. The grid lines start and stop one unit inside the
        // box so that they don't cross its outline.
        const float y = 88.0f + static_cast<float>(k) * 0.25f * 106.0f;
        dc.drawLine({31.0f, y}, {731.0f, y}, grid);
    }
    for (int k = 1; k <= 7; ++k) {
        const float x = 30.0f + static_cast<float>(k) * 0.125f * 702.0f;
        dc.drawLine({x, 89.0f}, {x, 193.0f}, grid);
    }
    // Drawn after the grid so that it stays on top, and at the constant scopeY measures from, so
    // axis and traces move together.
    dc.drawLine({31.0f, kScopeZeroY}, {731.0f, kScopeZeroY}, gfx::Pen::solid(0x41607A98, 1.0f));
}

void drawNoteBox(gfx::DrawContext& dc, gfx::RectF box, std::string_view text,
                 const gfx::Font& font) {
    roundRect(dc, box.x, box.y, box.width, box.height, 5.0f, gfx::Brush::solid(palette::insetFill),
              gfx::Pen::solid(palette::insetOutline, 1.0f));
    drawTextInRect(dc, text, font, palette::mutedText, box, gfx::Align::centre);
}

} // namespace

void drawWordMark(gfx::DrawContext& dc, float x, float y) {
    dc.fillRect({x, y, 3.5f, 27.0f}, gfx::Brush::solid(0xFF70C6EA));
    dc.fillRect({x + 5.5f, y, 2.5f, 27.0f}, gfx::Brush::solid(0xFFD69860));

    const FontRecord font = createFont(kUiFamily, kWordMarkSize, fontBold);
    constexpr std::string_view firstRun = "TAVREN";
    constexpr std::string_view secondRun = "GRIND";
    // The run widths carry 1/6 em of padding at each end: the 4-unit tuck below and the gaps to
    // the dot and the caption were set against padded widths, and against bare glyph widths
    // the two runs would collide.
    const float padding = 2.0f * kWordMarkSize / 6.0f;
    // Both widths are needed before anything further right can be placed: w1 sets where the second
    // run starts, w2 where the dot and caption go. The padding adds 5.5 units to each at size
    // 16.5.
    const float w1 = dc.measureText(firstRun, font.font).width + padding;
    const float w2 = dc.measureText(secondRun, font.font).width + padding;

    dc.drawText(
        firstRun, font.font,
        gfx::Brush::linear({x + 12.0f, y - 3.0f}, 0xFFF0F8FF, {x + 112.0f, y + 20.0f}, 0xFF88D0EE),
        {x + 13.0f, y - 3.5f, 0.0f, 0.0f});
    // The second run tucks 4 units into the first.
    const float x2 = x + 13.0f + w1 - 4.0f;
    dc.drawText(
        secondRun, font.font,
        gfx::Brush::linear({x2, y - 3.0f}, 0xFFEEC484, {x2 + w2 + 4.0f, y + 20.0f}, 0xFFC48452),
        {x2, y - 3.5f, 0.0f, 0.0f});

    dc.fillEllipse({x2 + w2 + 6.0f, y + 5.0f, 4.2f, 4.2f}, gfx::Brush::solid(0xFFD69860));
    const FontRecord small = createFont(kUiFamily, 8.0f, fontBold);
    drawTextAt(dc, "OCTAVE DIVE", small.font, 0xFF8AA0BA, x2 + w2 + 14.0f, y + 2.0f);
    const FontRecord tagline = createFont(kUiFamily, 8.3f, fontRegular);
    drawTextAt(dc, "DRIVEN BITCRUSHER // SUB OCTAVE & PITCH DIVE", tagline.font, 0xFF72849C,
               x + 13.0f, y + 17.5f);
}

void drawBackground(gfx::DrawContext& dc) {
    dc.fillRect({0.0f, 0.0f, 1140.0f, 680.0f},
                gfx::Brush::linear({0.0f, 0.0f}, 0xFF070A11, {0.0f, 680.0f}, 0xFF04060B));
    // Centred on x = 570, the middle of the layout, and reaching above its top edge. The opaque
    // strip drawn next hides the glow in the upper 48 units.
    const gfx::RectF glow{171.0f, -102.0f, 798.0f, 374.0f};
    dc.fillEllipse(glow, gfx::Brush::ellipseGlow(glow, 0x1248A8DA, 0x00000000));

    dc.fillRect({0.0f, 0.0f, 1140.0f, 48.0f},
                gfx::Brush::linear({0.0f, 0.0f}, 0xFF0D121C, {0.0f, 48.0f}, 0xFF080B12));
    dc.drawLine({0.0f, 48.0f}, {1140.0f, 48.0f}, gfx::Pen::solid(0x962A3A52, 1.0f));
    // The half-unit inset keeps the one-unit stroke wholly inside the layout; at 0 its outer half
    // would be cut off.
    dc.strokeRect({0.5f, 0.5f, 1139.0f, 679.0f}, gfx::Pen::solid(0x732A384C, 1.0f));
    drawScrew(dc, 9.0f, 671.0f);
    drawScrew(dc, 1131.0f, 671.0f);

    drawWordMark(dc, 16.0f, 10.0f);

    drawPanel(dc, 16.0f, 58.0f, 730.0f, 176.0f, "CRUSH // STAIRCASE DECIMATOR SCOPE", false,
              "PRE vs. POST CRUSH", 8.0f);
    drawPanel(dc, 760.0f, 58.0f, 364.0f, 176.0f, "LIVE DIVE // PERFORMANCE", true, "MIDI NOTE TRIG",
              8.0f);
    // Has to follow the first panel, whose opaque fill would cover it.
    drawScopeBox(dc);

    // Four columns with 12-unit gaps (260 to 272, 530 to 542, 858 to 870), between the same outer
    // edges as the row above, 16 and 1124.
    drawPanel(dc, 16.0f, 246.0f, 244.0f, 398.0f, "01 // PRE-DRIVE & GATE", true, "", 8.0f);
    drawPanel(dc, 272.0f, 246.0f, 258.0f, 398.0f, "02 // BITCRUSH & SRR", false, "", 8.0f);
    drawPanel(dc, 542.0f, 246.0f, 316.0f, 398.0f, "03 // OCTAVE & DIVE", true, "", 8.0f);
    drawPanel(dc, 870.0f, 246.0f, 254.0f, 398.0f, "04 // FILTER & MASTER", false, "", 8.0f);

    const FontRecord noteFont = createFont(kUiFamily, 8.5f, fontBold);
    // Both note boxes keep 14 units from their panel's sides and end at y = 626, level with the
    // plunge and meter boxes.
    drawNoteBox(dc, {30.0f, 586.0f, 216.0f, 40.0f}, "FOLD = 2x OVERSAMPLED WAVEFOLD",
                noteFont.font);
    drawNoteBox(dc, {286.0f, 586.0f, 230.0f, 40.0f}, "1.0-16.0 BIT  |  FRACTIONAL ZOH",
                noteFont.font);
}

} // namespace tavren
