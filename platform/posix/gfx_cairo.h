// What the Cairo drawing files share: a context's cairo_t and brush-to-source conversion.
#pragma once

#include "platform/gfx.h"
#include "platform/gfx_arguments.h"

#include <cairo.h>

namespace tavren::gfx::cairo_detail {

// Failure codes recorded in DrawContext::status: these for what is refused before any call,
// Cairo's own status values where a call failed.
using arguments::kFontMissing;
using arguments::kInvalidArgument;

inline cairo_t* cairoOf(void* handle) {
    return static_cast<cairo_t*>(handle);
}

// Makes the brush the current source; false (nothing set) for an empty or degenerate brush.
bool setSource(cairo_t* cr, const Brush& brush);

} // namespace tavren::gfx::cairo_detail
