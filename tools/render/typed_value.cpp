/*
 * Takes a typed value apart and finds what its unit means. splitTypedNumber separates the number
 * from the text behind it, unitScale looks that text up under the parameter's label, and
 * acceptedUnits lists the choices for a message. The last two read the same table, so a new row
 * serves both.
 */
#include "tools/render/typed_value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

namespace tavren::render {

namespace {

struct UnitSpelling {
    const char* label;
    const char* unit;
    double scale;
};

// Every spelling a producer might type after a number, by the label the plug-in shows.
constexpr UnitSpelling kSpellings[] = {
    {"Hz", "Hz", 1.0},   {"Hz", "k", 1000.0},  {"Hz", "kHz", 1000.0}, {"ms", "ms", 1.0},
    {"ms", "s", 1000.0}, {"st", "st", 1.0},    {"dB", "dB", 1.0},     {"%", "%", 1.0},
    {"bit", "bit", 1.0}, {"bit", "bits", 1.0},
};

bool sameIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Both texts must end together, or "k" would pass for "kHz".
    return i == a.size() && b[i] == '\0';
}

std::string trimmed(const std::string& text) {
    const char* space = " \t\r\n";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

} // namespace

std::optional<TypedNumber> splitTypedNumber(const std::string& text) {
    std::string t = trimmed(text);
    // from_chars takes no plus sign, and "+4.5dB" is how a gain is often written.
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    if (t.empty() || t[0] == '+' || t[0] == ' ') return std::nullopt;
    double v = 0.0;
    const char* end = t.data() + t.size();
    // The fixed format stops before an exponent: "1e3" gives 1 with the unit "e3", which unitScale
    // refuses. from_chars also reads "inf" and "nan", hence the test for a finite value.
    const auto [stop, error] = std::from_chars(t.data(), end, v, std::chars_format::fixed);
    if (error != std::errc() || !std::isfinite(v)) return std::nullopt;
    return TypedNumber{v, trimmed(std::string(stop, end))};
}

std::optional<double> unitScale(const std::string& label, const std::string& unit) {
    // A bare number is accepted even under a label the table does not hold.
    if (unit.empty()) return 1.0;
    for (const UnitSpelling& s : kSpellings)
        if (label == s.label && sameIgnoringCase(unit, s.unit)) return s.scale;
    return std::nullopt;
}

std::string acceptedUnits(const std::string& label) {
    std::vector<std::string> units;
    for (const UnitSpelling& s : kSpellings)
        if (label == s.label) units.emplace_back(s.unit);
    std::string text;
    // Each separator goes in front of its unit, and " or " only before the last, so ms gives "ms
    // or s".
    for (std::size_t i = 0; i < units.size(); ++i)
        text += (i == 0 ? "" : i + 1 == units.size() ? " or " : ", ") + units[i];
    return text.empty() ? "a plain number" : text;
}

} // namespace tavren::render
