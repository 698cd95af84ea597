// Reading one product's entry out of the release manifest. The reading rules are the contract
// with the release repository, which writes its manifest for them; this is not a JSON parser.
// A value ends at its first double quote, comma, closing brace, carriage return or line feed,
// and nothing is unescaped. Each member is looked for from the product's key onward through the
// rest of the text, so a member missing from the product's entry is taken from the next place
// where its key occurs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace TavrenUpdateShield {

struct ManifestEntry {
    bool found = false;
    std::string version;
    std::uint32_t build = 0;
    std::string url;
    std::string notes;
};

// The entry introduced by "productName" (quoted, matched byte for byte) anywhere in text.
ManifestEntry readManifestEntry(std::string_view text, std::string_view productName);

// The value of the first "key" at or after from, or empty text.
std::string readManifestValue(std::string_view text, std::size_t from, std::string_view key);

// A build number as the C library's strtoul converts it to 32 bits: blanks skipped, an optional
// sign (a minus negates modulo 2^32), decimal digits up to the first other character, 0 without
// digits, 4294967295 when the digits overflow.
std::uint32_t parseBuildNumber(std::string_view text);

// Three components of a version such as "v1.0.1": leading v, V and spaces skipped, then numbers
// separated by full stops; the first other character ends the parse ("1.2b.3" is 1, 2, 0).
// Components wrap as 32-bit numbers do.
std::array<std::int32_t, 3> parseVersionTriple(std::string_view text);

} // namespace TavrenUpdateShield
