// The footer line and the overlay that reports a tripped host shield.
#include "editor/draw_kit.h"
#include "editor/editor_layout.h"
#include "editor/palette.h"
#include "editor/panel_views.h"

namespace tavren {

// Reads no host value or state, which is why viewInputs records nothing for the footer; text that
// came to depend on a value would need an input there too. The two text boxes overlap from x 700
// to 740, and opposite alignment pulls the lines toward their own ends.
void drawFooter(gfx::DrawContext& dc) {
    const FontRecord left = createFont(kUiFamily, 9.0f, fontRegular);
    drawTextInRect(dc,
                   "SLAM DIVE or send MIDI Note-On to plunge pitch + crush  \xE2\x80\xA2  SUB KEEP "
                   "anchors mono club weight < 110 Hz",
                   left.font, palette::mutedText, {20.0f, 650.0f, 720.0f, 22.0f},
                   gfx::Align::nearEdge);
    const FontRecord right = createFont(kUiFamily, 8.5f, fontBold);
    drawTextInRect(dc,
                   "TavrenGrind v1.0.0  \xE2\x80\xA2  Click knob to type  \xE2\x80\xA2  "
                   "Double-click / R-Click reset",
                   right.font, palette::cyanBase, {700.0f, 650.0f, 420.0f, 22.0f},
                   gfx::Align::farEdge);
}

void drawShieldOverlay(gfx::DrawContext& dc) {
    roundRect(dc, 370.0f, 290.0f, 400.0f, 92.0f, 8.0f, gfx::Brush::solid(0xEB1C0C0E),
              gfx::Pen::solid(0xFFF06C5C, 1.5f));
    const FontRecord font = createFont(kUiFamily, 12.0f, fontBold);
    drawTextInRect(dc, "HOST SHIELD TRIPPED \xE2\x80\x94 AUDIO AUTO-BYPASSED", font.font,
                   palette::amberBright, {380.0f, 300.0f, 380.0f, 24.0f}, gfx::Align::centre);
    // The button takes its place from layout constants while the box and the text above use
    // literals, so moving the overlay means changing both, and the shield rectangle in viewCell.
    drawButton(dc, layout::kResetButtonX, layout::kResetButtonY, layout::kResetButtonWidth,
               layout::kResetButtonHeight, "RESET ENGINE", true, true, false, 10.0f, 4.5f);
}

} // namespace tavren
