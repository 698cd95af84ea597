// The handful of drawing routines the editor's look is built from: fonts with fallback, the
// rounded rectangle, the section panel, the button and the small circular lamp. Every size is in
// layout units; the context's transform maps them to pixels. The update badge and panel use the
// same routines.
#pragma once

#include "platform/gfx.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavren {

// The one family every editor text asks for; the system's sans-serif stands in where it is
// missing.
inline constexpr std::string_view kUiFamily = "Segoe UI";

enum FontStyle : int { fontRegular = 0, fontBold = 1 };

struct FontRecord {
    gfx::Font font;
    int status = 0; // non-zero when no font could be made
};

FontRecord createFont(std::string_view family, float size, int style);

// Fills, then outlines, a rounded rectangle; either may be left out. A radius beyond half the
// width or height gives a capsule or circle, a radius of 0 a plain rectangle.
void roundRect(gfx::DrawContext& dc, float x, float y, float width, float height, float radius,
               const std::optional<gfx::Brush>& brush, const std::optional<gfx::Pen>& pen);

void drawPanel(gfx::DrawContext& dc, float x, float y, float width, float height,
               std::string_view title, bool amber, std::string_view subtitle, float radius);

void drawButton(gfx::DrawContext& dc, float x, float y, float width, float height,
                std::string_view text, bool selected, bool amber, bool hovered, float fontSize,
                float radius);

// A lamp of radius r centred on (x, centreY); dim shows the colour at alpha 0x64, glow adds a
// halo of radius r + 3.
void drawLed(gfx::DrawContext& dc, float r, float centreY, float x, gfx::Argb colour, bool dim,
             bool glow);

// Text helpers shared by the panels.
void drawTextCentredAt(gfx::DrawContext& dc, std::string_view text, const gfx::Font& font,
                       gfx::Argb colour, float x, float y);
void drawTextAt(gfx::DrawContext& dc, std::string_view text, const gfx::Font& font,
                gfx::Argb colour, float x, float y);
// One line in a rectangle, vertically centred, aligned near, centre or far horizontally.
void drawTextInRect(gfx::DrawContext& dc, std::string_view text, const gfx::Font& font,
                    gfx::Argb colour, gfx::RectF rect, gfx::Align horizontal);

// A zero-terminated UTF-16 buffer (as the parameter display writes it) as UTF-8.
std::string utf16ToUtf8(const char16_t* text);

} // namespace tavren
