/*
 * Draws knob bodies from ready-made images, so that shadow, gradients and rims need not be painted
 * at each draw. drawKnobBody turns the radius into a whole-number key, looks it up in the caller's
 * cache and calls renderKnobImage when the image is missing or empty. The renderer paints on a
 * canvas four times as large and shrinks it, which smooths the edges.
 */
#include "editor/knob_image.h"

#include <algorithm>
#include <cmath>

namespace tavren {

namespace {

constexpr int kSupersample = 4;

void fillCircleBox(gfx::DrawContext& dc, float left, float top, float size, gfx::Brush brush) {
    dc.fillEllipse({left, top, size, size}, brush);
}

} // namespace

// Radii that round alike share one image, and radii outside the limits use the image at the limit.
// With limits that admit 28, both 27.5 and 28.4 give 28.
int knobImageKey(float radius) {
    const long rounded = std::lround(radius);
    return static_cast<int>(std::clamp<long>(rounded, kKnobImageMinKey, kKnobImageMaxKey));
}

gfx::Layer renderKnobImage(int n) {
    // Leaves 6 pixels on each side of the body. For n = 30 the image is 72 wide, the canvas 288,
    // and the body starts 24 canvas pixels in.
    const int w = 2 * n + 12;
    const int canvasSize = kSupersample * w;
    gfx::Layer canvas;
    if (!canvas.create(canvasSize, canvasSize)) return {};
    {
        gfx::DrawContext dc(canvas);
        if (!dc.valid()) return {};
        const float b = static_cast<float>(canvasSize) / 2.0f; // centre
        const float R = static_cast<float>(kSupersample * n);  // body radius
        const float c = b - R;
        const float D = 2.0f * R;

        // Five translucent ellipses stack into a soft shadow below and a little left.
        for (int k = 5; k >= 1; --k) {
            const float kf = static_cast<float>(k);
            fillCircleBox(dc, c - 1.15f * kf, c + 1.35f * kf * 4.0f * 0.65f, D + 2.3f * kf,
                          gfx::Brush::solid(0x1A000000));
        }

        // Body.
        dc.fillEllipse({c, c, D, D}, gfx::Brush::solid(0xFF070A10));
        // Pen widths are in canvas pixels: 5.4 here comes out as 1.35 in the image.
        dc.strokeEllipse({c, c, D, D}, gfx::Pen::solid(0xD2243042, 5.4f));

        // Face, lit from the top left, with its rim.
        const float d = 0.8f * R;
        const gfx::RectF face{b - d, b - d, 2.0f * d, 2.0f * d};
        dc.fillEllipse(face,
                       gfx::Brush::linear({b - d, b - d}, 0xFF242C3A, {b + d, b + d}, 0xFF0B0E15));
        dc.strokeEllipse(
            face, gfx::Pen::withBrush(
                      gfx::Brush::linear({b, b - d}, 0xB48EB2D6, {b, b + d}, 0x41243040), 5.2f));

        // Cap.
        const float e = 0.61f * R;
        const gfx::RectF cap{b - e, b - e, 2.0f * e, 2.0f * e};
        dc.fillEllipse(cap, gfx::Brush::linear({b, b - e}, 0xFF161C26, {b, b + e}, 0xFF0A0D13));
        dc.strokeEllipse(cap, gfx::Pen::solid(0x73485C74, 3.6f));
    }

    gfx::Layer image;
    if (!image.create(w, w)) return {};
    {
        gfx::DrawContext dc(image);
        if (!dc.valid()) return {};
        const float size = static_cast<float>(w);
        dc.drawImage(canvas, {0.0f, 0.0f, size, size}, gfx::Filter::bicubic);
    }
    return image;
}

void drawKnobBody(gfx::DrawContext& dc, KnobImageCache& cache, float x, float y, float radius) {
    const int key = knobImageKey(radius);
    auto found = cache.find(key);
    if (found == cache.end() || found->second.empty()) {
        gfx::Layer image = renderKnobImage(key);
        // Nothing is cached on failure, so the body is left out this time and the next draw tries
        // again.
        if (image.empty()) return;
        found = cache.insert_or_assign(key, std::move(image)).first;
    }
    const gfx::Layer& image = found->second;
    // The drawn size comes from the image, not from radius, so a radius of 27.6 is shown with the
    // image for 28.
    const auto width = static_cast<float>(image.width());
    const auto height = static_cast<float>(image.height());
    // The body was shrunk with bicubic filtering once; per frame it is only placed, with the
    // plain bilinear filter a frame draws images with.
    dc.drawImage(image, {x - width / 2.0f, y - height / 2.0f, width, height},
                 gfx::Filter::bilinear);
}

} // namespace tavren
