/*
 * Derives the drive stage's mode index and filter coefficients from the mode parameter and sample
 * rate.
 */
#include "dsp/drive.h"

#include "dsp/one_pole.h"
#include "dsp/params.h"

#include <algorithm>

namespace tavren {

DriveConstants driveConstants(float driveModeParam, float fs) noexcept {
    DriveConstants c;
    c.driveMode = choiceIndex(driveModeParam, kDriveModeCount);
    // At 32 kHz the corner is 13440 Hz; the 18500 Hz cap takes over just above 44 kHz.
    const float foldCornerHz = std::min(0.42f * fs, 18500.0f);
    c.foldCoeff = 1.0f - std::exp(-kTwoPi * foldCornerHz / (2.0f * fs));
    c.rectCoeff = cornerCoefficient(175.9292f, fs); // 2 pi 28 Hz
    return c;
}

} // namespace tavren
