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

} // namespace tavren
