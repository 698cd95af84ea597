/*
 * Gets one tangent by running the same warp through both lanes.
 */
#include "dsp/warp_tan.h"

namespace tavren {

float warpTan(float clampedW) noexcept {
    return warpTan2(clampedW, clampedW).first;
}

} // namespace tavren
