/*
 * Reads one value of an INI file through the Windows profile functions; a missing file, section or
 * key gives an empty string.
 */
#include "platform/ini.h"

#include <windows.h>

#include <vector>

namespace tavren::platform {

std::string readIniValue(const std::string& path, const std::string& section,
                         const std::string& key, std::size_t longest) {
    if (path.empty() || longest >= 65535) return {};
    // One more byte for the terminating zero: longest 10 makes 11 bytes and returns at most 10
    // characters.
    std::vector<char> buffer(longest + 1, '\0');
    const DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer.data(),
                                                  static_cast<DWORD>(buffer.size()), path.c_str());
    return std::string(buffer.data(), length);
}

} // namespace tavren::platform
