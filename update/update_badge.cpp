/*
 * Turns the client's update state into a small drawn badge. drawUpdateBadge reads the state and
 * installed version from the client, lets updateBadgeLook choose label and colours, and paints
 * from back to front: fill, highlight line, border, dot, label. Nothing is kept between calls, so
 * a change of state shows at the next draw.
 */
#include "update/update_badge.h"

#include "editor/draw_kit.h"

#include <algorithm>
#include <string>

namespace TavrenUpdateShield {

namespace gfx = tavren::gfx;

UpdateBadgeLook updateBadgeLook(UpdateState state, const std::string& installedVersion,
                                bool hovered) {
    const gfx::Argb baseBorder = hovered ? 0xFF44C6F8 : 0xFF242E3E;
    const gfx::Argb baseFill = hovered ? 0xFF161D28 : 0xFF0D1118;
    const gfx::Argb baseText = hovered ? 0xFFECF0F5 : 0xFFC4D0E0;
    const std::string version = tavren::gfx::widenBytes(installedVersion);
    switch (state) {
    // The label leaves the version out. Here and in UpToDate hovering changes the fill alone, so
    // the accent colours keep marking the state.
    case UpdateState::UpdateAvailable:
        return {"UPDATE AVAIL", 0xFFEAB308, 0xFFEAB308, hovered ? 0xFF2A1E0Eu : 0xFF1C140Au,
                0xFFFAD660,     1.4f};
    case UpdateState::UpToDate:
        return {version.empty() ? std::string("v1.0.0") : "v" + version,
                0xFF2DB987,
                0xFF2DB987,
                hovered ? 0xFF101E1Au : 0xFF0B1412u,
                0xFFB4E4CE,
                1.0f};
    // Both states take the neutral look below, where hovering changes border, fill and text
    // together.
    case UpdateState::Idle:
    case UpdateState::CheckFailed:
        break;
    }
    return {version.empty() ? std::string("UPDATE") : "v" + version,
            0xFF6EC3E4,
            baseBorder,
            baseFill,
            baseText,
            1.0f};
}

void drawUpdateBadge(gfx::DrawContext& dc, float x, float y, float width, float height,
                     const TavrenUpdateClient& client, bool hovered) {
    const UpdateBadgeLook look =
        updateBadgeLook(client.state(), client.installedVersion(), hovered);

    dc.fillRect({x, y, width, height}, gfx::Brush::solid(look.fill));
    dc.drawLine({x + 1.0f, y + 1.0f}, {x + width - 1.0f, y + 1.0f},
                gfx::Pen::solid(0x18D2E6FF, 1.0f));
    dc.strokeRect({x, y, width, height}, gfx::Pen::solid(look.border, look.borderWidth));

    float indent = 0.0f;
    // A narrower badge drops the dot and gives its room to the label: at width 55 the indent stays
    // 0, at 56 it becomes 11.
    if (width >= 56.0f) {
        dc.fillEllipse({x + 7.0f, y + (height - 5.0f) / 2.0f, 5.0f, 5.0f},
                       gfx::Brush::solid(look.dot));
        indent = 11.0f;
    }
    const tavren::FontRecord font =
        tavren::createFont(tavren::kUiFamily, height >= 24.0f ? 10.0f : 9.2f, tavren::fontBold);
    gfx::TextFormat format;
    format.horizontal = gfx::Align::centre;
    format.vertical = gfx::Align::centre;
    // At width 80 the label gets 80 - 11 - 2 = 67 units; the floor of 10 keeps its box from
    // shrinking to nothing or going negative.
    dc.drawText(look.label, font.font, gfx::Brush::solid(look.text),
                {x + indent, y, std::max(width - indent - 2.0f, 10.0f), height}, format);
}

} // namespace TavrenUpdateShield
