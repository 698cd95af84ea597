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

void drawDivePad(gfx::DrawContext& dc, const EditorHost& host, const EditorState& state) {
    const layout::Rect& r = layout::diveRect;
    const auto x = static_cast<float>(r.left);
    const auto y = static_cast<float>(r.top);
    const auto w = static_cast<float>(r.width());
    const auto h = static_cast<float>(r.height());
    const float depth = host.analysis().diveDepthShown.load(std::memory_order_relaxed);
    const bool lit = state.diveHeld || depth > kPadLitDepth;

    if (lit) {
        roundRect(dc, x, y, w, h, 8.0f, gfx::Brush::solid(0x55E2BC7A),
                  gfx::Pen::solid(0xFFF6DAA2, 2.0f));
    } else {
        roundRect(dc, x, y, w, h, 8.0f, gfx::Brush::solid(0xFF0B0F18),
                  gfx::Pen::solid(0xBEE2BC7A, 1.25f));
    }

    const float e = curves::diveCurveExponent(host.parameter(DiveCrv));
    const auto curvePoint = [&](float t) {
        return gfx::PointF{x + 18.0f + t * (w - 36.0f), y + 24.0f + 44.0f * std::pow(t, e)};
    };
    std::array<gfx::PointF, kCurvePoints> curve{};
    for (int i = 0; i < kCurvePoints; ++i)
        curve[static_cast<std::size_t>(i)] =
            curvePoint(static_cast<float>(i) / static_cast<float>(kCurvePoints - 1));
    dc.drawPolyline(curve, gfx::Pen::solid(lit ? 0xEBFFE8B4 : 0x826EC4E8, 2.0f));

    if (depth > kBallDepth) {
        const gfx::PointF ball = curvePoint(std::clamp(depth, 0.0f, 1.0f));
        dc.fillEllipse({ball.x - 4.5f, ball.y - 4.5f, 9.0f, 9.0f},
                       gfx::Brush::solid(palette::amberBright));
    }

    const FontRecord title = createFont(kUiFamily, 14.0f, fontBold);
    drawTextInRect(dc, "SLAM DIVE", title.font, lit ? 0xFFFFF4D7 : palette::amberBright,
                   {x, y + 76.0f, w, 24.0f}, gfx::Align::centre);
    const FontRecord hint = createFont(kUiFamily, 8.5f, fontBold);
    drawTextInRect(dc, "HOLD OR CLICK TO PLUNGE", hint.font, palette::dimText,
                   {x, y + 100.0f, w, 16.0f}, gfx::Align::centre);
}

} // namespace tavren
