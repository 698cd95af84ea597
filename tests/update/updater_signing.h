// Ed25519 signatures for test updaters: with the build's own publisher key, or with a key made
// on the spot that the plug-in does not know.
#pragma once

#include <string>

namespace tavren::test {

// The 64-byte detached signature of content with the private key in the PEM file at keyPath,
// or with a fresh key when keyPath is empty. Empty on failure.
std::string signEd25519(const std::string& content, const std::string& keyPath);

} // namespace tavren::test
