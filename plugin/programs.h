// The 30 factory programs: a name and one normalised value per parameter.
#pragma once

#include "dsp/params.h"

#include <array>
#include <string>
#include <vector>

namespace tavren {

struct ProgramRecord {
    static constexpr std::size_t kMaxNameLength = 23;

    std::string name; // at most 23 characters
    std::array<float, kParamCount> values{};

    // Takes the whole text, then keeps its first 23 characters.
    void rename(const std::string& text) { name = text.substr(0, kMaxNameLength); }
};

// The factory programs in list order, their values computed from the units they are designed in.
std::vector<ProgramRecord> buildFactoryPrograms();

// A parameter's default: its value in the first program, whatever program is loaded; an index
// outside 0..25 counts as the nearest parameter, and 0.5 stands in without programs.
float programDefault(const std::vector<ProgramRecord>& programs, int index);

} // namespace tavren
