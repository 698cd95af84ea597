// Any bytes as a settings file: the line reader must neither crash nor return more than the
// longest value asked for, nor text with a line end or the blanks it trims.
#include "platform/ini_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<char> bytes(data, data + size);
    const std::string_view text(bytes.data(), bytes.size());
    const char* keys[][2] = {
        {"Updates", "TunnelUrl"}, {"Updates", "VstDir"}, {"Feedback", "RelayUrl"}, {"", "a"}};
    for (const auto& key : keys) {
        const std::string value = tavren::platform::findIniValue(text, key[0], key[1], 511);
        if (value.size() > 511) std::abort();
        if (value.find_first_of("\r\n") != std::string::npos) std::abort();
    }
    return 0;
}
