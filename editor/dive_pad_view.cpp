// The SLAM DIVE pad: lit while held or while a dive runs, with the dive curve and a ball that
// rides down it as the dive deepens.
#include "dsp/param_curves.h"
#include "dsp/params.h"
#include "editor/draw_kit.h"
#include "editor/editor_host.h"
#include "editor/editor_layout.h"
#include "editor/editor_state.h"
#include "editor/palette.h"
#include "editor/panel_views.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavren {

namespace {

constexpr int kCurvePoints = 24;
constexpr float kPadLitDepth = 0.02f;
constexpr float kBallDepth = 0.01f;

} // namespace

namespace {

struct PadGeometry {
    float x, y, w, h;
    float exponent;
    gfx::PointF at(float t) const {
        return {x + 18.0f + t * (w - 36.0f), y + 24.0f + 44.0f * std::pow(t, exponent)};
    }
};

PadGeometry padGeometry(const EditorHost& host) {
    const layout::Rect& r = layout::diveRect;
    return {static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.width()),
            static_cast<float>(r.height()), curves::diveCurveExponent(host.parameter(DiveCrv))};
}

} // namespace

bool divePadLit(const EditorHost& host, const EditorState& state) {
    return state.diveHeld ||
           host.analysis().diveDepthShown.load(std::memory_order_relaxed) > kPadLitDepth;
}

void drawDivePadFace(gfx::DrawContext& dc, const EditorHost& host, const EditorState& state) {
    const PadGeometry g = padGeometry(host);
    const bool lit = divePadLit(host, state);
    if (lit) {
        roundRect(dc, g.x, g.y, g.w, g.h, 8.0f, gfx::Brush::solid(0x55E2BC7A),
                  gfx::Pen::solid(0xFFF6DAA2, 2.0f));
    } else {
        roundRect(dc, g.x, g.y, g.w, g.h, 8.0f, gfx::Brush::solid(0xFF0B0F18),
                  gfx::Pen::solid(0xBEE2BC7A, 1.25f));
    }
    std::array<gfx::PointF, kCurvePoints> curve{};
    for (int i = 0; i < kCurvePoints; ++i)
        curve[static_cast<std::size_t>(i)] =
            g.at(static_cast<float>(i) / static_cast<float>(kCurvePoints - 1));
    dc.drawPolyline(curve, gfx::Pen::solid(lit ? 0xEBFFE8B4 : 0x826EC4E8, 2.0f));

    const FontRecord title = createFont(kUiFamily, 14.0f, fontBold);
    drawTextInRect(dc, "SLAM DIVE", title.font, lit ? 0xFFFFF4D7 : palette::amberBright,
                   {g.x, g.y + 76.0f, g.w, 24.0f}, gfx::Align::centre);
    const FontRecord hint = createFont(kUiFamily, 8.5f, fontBold);
    drawTextInRect(dc, "HOLD OR CLICK TO PLUNGE", hint.font, palette::dimText,
                   {g.x, g.y + 100.0f, g.w, 16.0f}, gfx::Align::centre);
}

// The ball rides the curve, whose lowest point (y + 68, the ball's edge 4.5 below it) stays
// above the texts' rectangles (from y + 76): drawn after them it gives the same pixels.
void drawDivePadBall(gfx::DrawContext& dc, const EditorHost& host) {
    const float depth = host.analysis().diveDepthShown.load(std::memory_order_relaxed);
    if (!(depth > kBallDepth)) return;
    const gfx::PointF ball = padGeometry(host).at(std::clamp(depth, 0.0f, 1.0f));
    dc.fillEllipse({ball.x - 4.5f, ball.y - 4.5f, 9.0f, 9.0f},
                   gfx::Brush::solid(palette::amberBright));
}

void drawDivePad(gfx::DrawContext& dc, const EditorHost& host, const EditorState& state) {
    drawDivePadFace(dc, host, state);
    drawDivePadBall(dc, host);
}

} // namespace tavren
