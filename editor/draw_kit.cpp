/*
 * Builds the editor's widgets from gfx calls. Panels and buttons take their shape from roundRect
 * and their fonts from createFont, then add text; the text helpers wrap one drawText call each and
 * differ in how they anchor it. Nothing is kept between calls: fonts, paths and formats are made
 * anew, so a result depends on the arguments and on what the context already holds. utf16ToUtf8
 * stands apart and only converts strings.
 */
#include "editor/draw_kit.h"

#include "editor/palette.h"

namespace tavren {

namespace {

constexpr int kNoFontStatus = 1;

gfx::TextFormat centredFormat() {
    gfx::TextFormat format;
    format.horizontal = gfx::Align::centre;
    format.vertical = gfx::Align::centre;
    return format;
}

} // namespace

FontRecord createFont(std::string_view family, float size, int style) {
    FontRecord record;
    record.font = gfx::loadFont(family, size, style == fontBold);
    // A failed load still returns a record, with an invalid font and status 1; a caller that needs
    // to know has to look at status.
    if (!record.font.valid) record.status = kNoFontStatus;
    return record;
}

void roundRect(gfx::DrawContext& dc, float x, float y, float width, float height, float radius,
               const std::optional<gfx::Brush>& brush, const std::optional<gfx::Pen>& pen) {
    const gfx::Path shape = gfx::roundRectPath({x, y, width, height}, radius);
    // Fill before outline: a fill drawn second would cover the part of the stroke that lies inside
    // the shape.
    if (brush) dc.fillPath(shape, *brush);
    if (pen) dc.strokePath(shape, *pen);
}

void drawPanel(gfx::DrawContext& dc, float x, float y, float width, float height,
               std::string_view title, bool amber, std::string_view subtitle, float radius) {
    roundRect(dc, x, y, width, height, radius,
              gfx::Brush::linear({x, y}, 0xFF0D111A, {x, y + height}, 0xFF090C13),
              gfx::Pen::solid(0xB4222E42, 1.0f));
    // Shortened by the radius at both ends to keep the highlight on the straight part of the top
    // edge: a panel at x = 16, 730 wide with radius 8, gets it from 24 to 738.
    dc.drawLine({x + radius, y + 1.0f}, {x + width - radius, y + 1.0f},
                gfx::Pen::solid(0x1EB4D6F6, 1.0f));

    if (!title.empty()) {
        dc.fillRect({x + 11.0f, y + 10.5f, 3.0f, 11.5f},
                    gfx::Brush::solid(amber ? palette::amberBase : palette::cyanBase));
        const FontRecord font = createFont(kUiFamily, 10.0f, fontBold);
        drawTextAt(dc, title, font.font, palette::panelTitle, x + 19.0f, y + 9.5f);
    }
    // Right-aligned to 10 units from the edge. The title isn't measured, so the two must be short
    // enough to fit side by side.
    if (!subtitle.empty()) {
        const FontRecord font = createFont(kUiFamily, 8.5f, fontBold);
        gfx::TextFormat format;
        format.horizontal = gfx::Align::farEdge;
        dc.drawText(subtitle, font.font,
                    gfx::Brush::solid(amber ? palette::amberBase : palette::mutedText),
                    {x + 10.0f, y + 10.0f, width - 20.0f, 14.0f}, format);
    }
}

void drawButton(gfx::DrawContext& dc, float x, float y, float width, float height,
                std::string_view text, bool selected, bool amber, bool hovered, float fontSize,
                float radius) {
    gfx::Argb fill = 0xFF0E131D;
    gfx::Argb outline = 0xAF2A384E;
    float outlineWidth = 1.0f;
    gfx::Argb textColour = palette::dimText;
    // Selected wins over hovered, and amber matters only when selected. The selected fill is
    // translucent (alpha 0x2A), so what lies behind has to be repainted first or repeated draws
    // build up.
    if (selected) {
        fill = amber ? 0x2AE2BC7A : 0x2A6EC4E8;
        outline = amber ? 0xDCE2BC7A : 0xDC6EC4E8;
        outlineWidth = 1.25f;
        textColour = amber ? palette::amberBright : palette::cyanBright;
    } else if (hovered) {
        fill = 0xFF151D2B;
        outline = 0xAF567698;
        textColour = 0xFFE4ECF8;
    }
    roundRect(dc, x, y, width, height, radius, gfx::Brush::solid(fill),
              gfx::Pen::solid(outline, outlineWidth));
    if (text.empty()) return;

    // Bold usually runs wider, so a label that fits unselected may end in an ellipsis once
    // selected.
    const FontRecord font = createFont(kUiFamily, fontSize, selected ? fontBold : fontRegular);
    gfx::TextFormat format = centredFormat();
    format.noWrap = true;
    format.ellipsis = true;
    dc.drawText(text, font.font, gfx::Brush::solid(textColour), {x + 2.0f, y, width - 4.0f, height},
                format);
}

// Takes centreY before x, unlike its neighbours; swapped arguments would still compile, as both
// are floats.
void drawLed(gfx::DrawContext& dc, float r, float centreY, float x, gfx::Argb colour, bool dim,
             bool glow) {
    if (glow) {
        const float g = r + 3.0f;
        dc.fillEllipse({x - g, centreY - g, 2.0f * g, 2.0f * g},
                       gfx::Brush::solid(palette::withAlpha(colour, 0x3C)));
    }
    dc.fillEllipse({x - r, centreY - r, 2.0f * r, 2.0f * r},
                   gfx::Brush::solid(dim ? palette::withAlpha(colour, 0x64) : colour));
    dc.strokeEllipse({x - r + 0.5f, centreY - r + 0.5f, 2.0f * r - 1.0f, 2.0f * r - 1.0f},
                     gfx::Pen::solid(0x6EFFFFFF, 0.7f));
}

void drawTextCentredAt(gfx::DrawContext& dc, std::string_view text, const gfx::Font& font,
                       gfx::Argb colour, float x, float y) {
    if (text.empty()) return;
    // With no width or height the rectangle is a point, and centring puts the middle of the text
    // on it.
    dc.drawText(text, font, gfx::Brush::solid(colour), {x, y, 0.0f, 0.0f}, centredFormat());
}

void drawTextAt(gfx::DrawContext& dc, std::string_view text, const gfx::Font& font,
                gfx::Argb colour, float x, float y) {
    if (text.empty()) return;
    dc.drawText(text, font, gfx::Brush::solid(colour), {x, y, 0.0f, 0.0f});
}

void drawTextInRect(gfx::DrawContext& dc, std::string_view text, const gfx::Font& font,
                    gfx::Argb colour, gfx::RectF rect, gfx::Align horizontal) {
    if (text.empty()) return;
    gfx::TextFormat format;
    format.horizontal = horizontal;
    format.vertical = gfx::Align::centre;
    dc.drawText(text, font, gfx::Brush::solid(colour), rect, format);
}

std::string utf16ToUtf8(const char16_t* text) {
    std::string out;
    for (const char16_t* p = text; *p != 0; ++p) {
        char32_t c = *p;
        // p[1] can be read because *p isn't zero; at worst it is the terminator, which fails the
        // range test. The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the
        // extra step skips its second half.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(p[1]) - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a lone surrogate
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // 0x20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            // Only a joined pair gets here, so c is at most 0x10FFFF and four bytes are enough;
            // 0x1F600 becomes F0 9F 98 80.
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace tavren
