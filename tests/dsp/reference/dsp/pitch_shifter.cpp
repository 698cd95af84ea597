/*
 * Resets ring, write index and phase together, so no old slot survives.
 */
#include "dsp/pitch_shifter.h"

namespace tavren {

void PitchShifter::clear() noexcept {
    ring_.fill(Slot{});
    writeIndex = 0;
    phase = 0.0;
}

} // namespace tavren
