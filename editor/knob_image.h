// Knob bodies: rendered once per radius at four times their size, shrunk with bicubic filtering
// and cached, because drawing twenty antialiased bodies with gradients and shadows every frame
// would cost more than the rest of the frame together.
#pragma once

#include "platform/gfx.h"

#include <unordered_map>

namespace tavren {

using KnobImageCache = std::unordered_map<int, gfx::Layer>;

constexpr int kKnobImageMinKey = 10;
constexpr int kKnobImageMaxKey = 72;

// The cache key of a knob radius: rounded half away from zero, clamped to 10..72.
int knobImageKey(float radius);

// A (2n + 12)-pixel square body of radius n; empty when it could not be rendered.
gfx::Layer renderKnobImage(int n);

// Draws the cached body for the radius centred on (x, y), rendering and caching it first when
// missing. Without an image (a failed render) nothing is drawn and nothing is cached.
void drawKnobBody(gfx::DrawContext& dc, KnobImageCache& cache, float x, float y, float radius);

} // namespace tavren
