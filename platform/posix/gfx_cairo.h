// What the Cairo drawing files share: a context's cairo_t and brush-to-source conversion.
#pragma once

#include "platform/gfx.h"

#include <cairo.h>

namespace tavren::gfx::cairo_detail {

// Failure codes recorded in DrawContext::status (Cairo's own status values above these).
constexpr int kInvalidArgument = 2;
constexpr int kFontMissing = 3;

inline cairo_t* cairoOf(void* handle) {
    return static_cast<cairo_t*>(handle);
}

// Makes the brush the current source; false (nothing set) for an empty or degenerate brush.
bool setSource(cairo_t* cr, const Brush& brush);

} // namespace tavren::gfx::cairo_detail
