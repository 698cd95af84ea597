// The line reader behind readIniValue where the system has no profile reader of its own: the
// same rules over a whole file's text, lines of any length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavren::platform {

std::string findIniValue(std::string_view text, std::string_view section, std::string_view key,
                         std::size_t longest);

} // namespace tavren::platform
