// How each parameter is named, shown and typed: the texts a host and the editor display, and the
// conversion of a value typed in display units back to the normalised value.
#pragma once

#include "dsp/params.h"

#include <cstddef>
#include <optional>

namespace tavren {

constexpr std::size_t kDisplayBufferUnits = 48;

// The short name of a parameter; "Param" outside 0..25.
const char* parameterName(int index);

// Writes the unit label, at most 7 characters and a zero; empty outside 0..24.
void parameterLabel(int index, const ParamValues& params, char* buffer);

// Writes the display text of the current value into a zero-filled buffer of 48 UTF-16 units.
void parameterDisplay(int index, const ParamValues& params, char16_t* buffer);

// The display text as 8-bit ASCII, the way the host gets it: units of 128 and above become spaces.
void parameterDisplayAscii(int index, const ParamValues& params, char* buffer, std::size_t size);

// Whether a value can be typed for the parameter (0..24 except the choice parameters).
bool isTypeable(int index);
// The parameters shown and typed in percent of their range.
bool isPercent(int index);

// The normalised value for a value v typed in the parameter's display units; none when the
// parameter is not typeable.
std::optional<float> typedToNormalised(int index, float v);

} // namespace tavren
