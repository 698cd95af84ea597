// The one-line summary of an instance's state that goes into a feedback report.
#pragma once

#include "dsp/params.h"

#include <array>
#include <string>
#include <string_view>

namespace tavren {

// The instance's state as the report tells it.
struct StateSummary {
    float sampleRate = 0.0f;
    std::string programName; // empty when no program is current
    std::array<float, kParamCount> params{};
};

// {"plugin":...,"version":...,"sampleRate":...,"preset":...,"p0":... "p25":...} without spaces;
// numbers as a default stream writes them (6 significant digits).
std::string buildStateJson(const StateSummary& summary);

// Text made safe inside a JSON string: quote and backslash escaped, line feed as \n, a tab as
// two spaces; carriage returns and bytes outside 0x20..0x7E dropped.
std::string jsonSafe(std::string_view text);

} // namespace tavren
