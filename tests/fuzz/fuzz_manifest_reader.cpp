// Any bytes a release server sends as its manifest: the reader must neither crash nor read past
// the text, and every value it returns must be a piece of the text without a delimiter in it.
#include "update/manifest_reader.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so that reading one byte past the end is caught by the sanitizer.
    const std::vector<char> bytes(data, data + size);
    const std::string_view text(bytes.data(), bytes.size());
    const TavrenUpdateShield::ManifestEntry entry =
        TavrenUpdateShield::readManifestEntry(text, "TavrenGrind");
    for (const std::string* value : {&entry.version, &entry.url, &entry.notes}) {
        if (value->find_first_of(std::string_view("\",}\r\n", 5)) != std::string::npos)
            std::abort();
        if (!value->empty() && text.find(*value) == std::string_view::npos) std::abort();
    }
    if (!entry.found && (!entry.version.empty() || entry.build != 0)) std::abort();
    TavrenUpdateShield::parseVersionTriple(entry.version);
    TavrenUpdateShield::parseVersionTriple(text);
    TavrenUpdateShield::parseBuildNumber(text);
    return 0;
}
