// A value typed on the command line for a parameter: a number in one of the units the
// parameter's label allows, read the same way in every locale.
#pragma once

#include <optional>
#include <string>

namespace tavren::render {

struct TypedNumber {
    double number = 0.0; // as written, before the unit's scale
    std::string unit;    // what followed the number, spaces around it removed
};

// "8k" -> {8, "k"}, "-3 dB" -> {-3, "dB"}, "2.5" -> {2.5, ""}; none when the text does not
// start with a finite decimal number (a period as the separator, whatever the locale says).
std::optional<TypedNumber> splitTypedNumber(const std::string& text);

// The factor that turns a number written with unit into the base unit of a parameter whose
// label is label: 1 for no unit and for the label itself, 1000 for "k"/"kHz" on Hz and "s" on
// ms. Case does not matter; "bits" is "bit". None for a unit the parameter does not take.
std::optional<double> unitScale(const std::string& label, const std::string& unit);

// The units a parameter with this label accepts, for messages: "Hz, k or kHz".
std::string acceptedUnits(const std::string& label);

} // namespace tavren::render
