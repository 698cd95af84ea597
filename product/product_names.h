// The names the plug-in goes by: towards hosts, in the producer's per-user folder and in the
// files it writes there.
#pragma once

namespace tavren::product {

// The effect's name, the product's name and the prefix of its own files.
inline constexpr const char* kName = "TavrenGrind";
inline constexpr const char* kVendor = "Tavren Audio LLC";
// The vendor's folder inside the per-user roaming folder, shared with its other products.
inline constexpr const char* kVendorFolder = "TavrenAudio";

} // namespace tavren::product
