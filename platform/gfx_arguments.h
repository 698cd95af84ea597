// What every system's DrawContext refuses before it draws anything, and the codes it records in
// DrawContext::status for that: geometry that is not finite (or, for the shapes scaled to a box,
// a box without an area), and text in a font that could not be made.
#pragma once

#include "platform/gfx.h"

#include <cmath>

namespace tavren::gfx::arguments {

// GDI+'s own codes for the same failures (InvalidParameter, and OutOfMemory, which is what a
// font that cannot be made gives), so a status reads the same on every system.
constexpr int kInvalidArgument = 2;
constexpr int kFontMissing = 3;

inline bool finite(float v) {
    return std::isfinite(v);
}

inline bool finite(PointF p) {
    return finite(p.x) && finite(p.y);
}

inline bool finite(RectF r) {
    return finite(r.x) && finite(r.y) && finite(r.width) && finite(r.height);
}

inline bool finiteArea(RectF box) {
    return finite(box) && box.width != 0 && box.height != 0;
}

// The code drawText records before drawing anything; 0 when the text may be drawn.
inline int textRefusal(const Font& font, RectF box) {
    if (!font.valid) return kFontMissing;
    if (!finite(box)) return kInvalidArgument;
    return 0;
}

} // namespace tavren::gfx::arguments
