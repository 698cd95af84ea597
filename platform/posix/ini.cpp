#include "platform/ini.h"

#include "platform/ini_text.h"

#include <fstream>
#include <iterator>

namespace tavren::platform {

std::string readIniValue(const std::string& path, const std::string& section,
                         const std::string& key, std::size_t longest) {
    if (path.empty()) return {};
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    // A settings file is small; one that is not is still read whole, as the profile reader does.
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return findIniValue(text, section, key, longest);
}

} // namespace tavren::platform
