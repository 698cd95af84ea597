// One key of an INI file, read as the Windows profile reader reads it.
#pragma once

#include <cstddef>
#include <string>

namespace tavren::platform {

// The value of key in section of the file at path: section and key names matched without regard
// to case, the value without the blanks around it and without one pair of matching quotes around
// it, cut at longest characters. The first section of that name decides: a key is looked for in
// it only, and its first line for the key wins. A missing file, section or key reads as empty.
std::string readIniValue(const std::string& path, const std::string& section,
                         const std::string& key, std::size_t longest);

} // namespace tavren::platform
