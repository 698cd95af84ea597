// What every system's DrawContext accepts as geometry: only finite coordinates, and for the
// shapes that are scaled to a box, a box with an area. A call given anything else draws nothing
// and records kInvalidArgument, the same on every system.
#pragma once

#include "platform/gfx.h"

#include <cmath>

namespace tavren::gfx::arguments {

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

} // namespace tavren::gfx::arguments
