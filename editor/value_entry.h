// Click-to-type value entry: a knob clicked in the editor is armed, and typed digits, a sign and a
// decimal point build a value in the parameter's own units. A comma counts as the decimal point,
// as producers with a German or French keyboard type it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavren {

enum EntryResult : int {
    entryIgnored = 0,   // not handled
    entryChanged = 1,   // the text changed or the key was swallowed
    entryCommit = 2,    // apply the text
    entryCancelled = 3, // the text was thrown away
};

struct ValueEntry {
    static constexpr std::size_t kMaxLength = 10;
    static constexpr std::uint64_t kExpiryMs = 8000;

    int paramIndex = -1; // the armed parameter, -1 when not armed
    std::string text;
    std::uint64_t lastKeyTick = 0;

    bool armed() const { return paramIndex >= 0; }
    void arm(int index);
    void disarm();
    // Empties the text and forgets the key time, leaving the entry armed.
    void clearText();

    // The character rules; nowMs is the millisecond tick of the key. Backspace (8), line feed
    // (10), carriage return (13) and escape (27) are the editing keys.
    EntryResult keyChar(int ch, std::uint64_t nowMs);
    // A Windows virtual-key code from the editor window's own key-down message.
    EntryResult keyWindows(int virtualKey, std::uint64_t nowMs);
    // Clears a text that has seen no key for more than 8 s.
    void expire(std::uint64_t nowMs);

    // The typed number, read the same whatever the host's locale; nothing while the text holds
    // no digit.
    std::optional<float> value() const;
};

} // namespace tavren
