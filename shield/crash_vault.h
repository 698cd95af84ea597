// The crash vault: the last state set in the editor, kept on disk as one state-chunk text so
// that it can be brought back after the host went down.
#pragma once

#include <string>

namespace tavren::shield {

// <roaming>/TavrenAudio/CrashVault/<product>_session.chnk, creating both folders when missing.
// Empty when the system names no per-user folder.
std::string vaultSessionPath(const std::string& productName);

// Replaces the saved session with text, the old one staying whole until the new one is; false
// when there is nothing to write, no folder, or the text did not reach the disk entirely.
bool writeSession(const std::string& productName, const std::string& text);

// The whole saved session, or empty text when there is none.
std::string readSession(const std::string& productName);

// A saved session counts only when it is longer than this many bytes.
constexpr unsigned kMinimumSessionBytes = 16;

bool sessionFileAvailable(const std::string& path);

} // namespace tavren::shield
