#include "dsp/pre_tone.h"

#include "dsp/one_pole.h"

namespace tavren {

PreToneConstants preToneConstants(float fs) noexcept {
    return {cornerCoefficient(4398.23f, fs)}; // 2 pi 700 Hz
}

} // namespace tavren
