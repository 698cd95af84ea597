/*
 * Finds values by plain text search. readManifestEntry locates the quoted product name and has
 * readManifestValue search from there for each member, passing the build on to parseBuildNumber;
 * parseVersionTriple works on its own. What is missing comes back as empty text or zero, not as an
 * error.
 */
#include "update/manifest_reader.h"

namespace TavrenUpdateShield {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The quotes on both sides keep "url" from matching inside a longer key.
std::string quoted(std::string_view name) {
    std::string text;
    text.reserve(name.size() + 2);
    text += '"';
    text += name;
    text += '"';
    return text;
}

} // namespace

std::string readManifestValue(std::string_view text, std::size_t from, std::string_view key) {
    const std::size_t keyAt = text.find(quoted(key), from);
    if (keyAt == std::string_view::npos) return {};
    const std::size_t colon = text.find(':', keyAt);
    if (colon == std::string_view::npos) return {};
    // Skips blanks and the opening quote together, so 42 and "42" read alike. For an empty value
    // followed by a comma both quotes are skipped, and start and end meet at the comma.
    const std::size_t start = text.find_first_not_of(std::string_view(" \t\r\n\"", 5), colon + 1);
    if (start == std::string_view::npos) return {};
    const std::size_t end = text.find_first_of(std::string_view("\",}\r\n", 5), start);
    // Text that breaks off inside a value gives nothing rather than a part of it.
    if (end == std::string_view::npos) return {};
    return std::string(text.substr(start, end - start));
}

std::uint32_t parseBuildNumber(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    std::uint64_t value = 0;
    bool overflow = false;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
        // Holding value at the limit keeps the next step within 64 bits. The flag is needed as
        // well: "-4294967295" gives 1, but a number that overflowed gives 4294967295 whatever its
        // sign.
        if (value > 0xFFFFFFFFu) {
            overflow = true;
            value = 0xFFFFFFFFu;
        }
    }
    if (overflow) return 0xFFFFFFFFu;
    const auto magnitude = static_cast<std::uint32_t>(value);
    return negative ? static_cast<std::uint32_t>(0u - magnitude) : magnitude;
}

ManifestEntry readManifestEntry(std::string_view text, std::string_view productName) {
    ManifestEntry entry;
    const std::size_t productAt = text.find(quoted(productName));
    if (productAt == std::string_view::npos) return entry;
    // Says only that the name occurs; the members may still be empty.
    entry.found = true;
    entry.version = readManifestValue(text, productAt, "version");
    const std::string build = readManifestValue(text, productAt, "build");
    entry.build = build.empty() ? 0 : parseBuildNumber(build);
    entry.url = readManifestValue(text, productAt, "url");
    entry.notes = readManifestValue(text, productAt, "notes");
    return entry;
}

std::array<std::int32_t, 3> parseVersionTriple(std::string_view text) {
    std::array<std::uint32_t, 3> parts{0, 0, 0};
    std::size_t at = 0;
    while (at < text.size() && (text[at] == 'v' || text[at] == 'V' || text[at] == ' '))
        ++at;
    // A component without digits is 0, so "1..3" gives 1, 0, 3, and "1.2" leaves the third at 0.
    // The sum is unsigned so that wrapping is well defined.
    for (std::size_t component = 0; component < parts.size(); ++component) {
        std::uint32_t value = 0;
        for (; at < text.size() && isDigit(text[at]); ++at)
            value = value * 10u + static_cast<std::uint32_t>(text[at] - '0');
        parts[component] = value;
        if (at >= text.size() || text[at] != '.') break;
        ++at;
    }
    return {static_cast<std::int32_t>(parts[0]), static_cast<std::int32_t>(parts[1]),
            static_cast<std::int32_t>(parts[2])};
}

} // namespace TavrenUpdateShield
