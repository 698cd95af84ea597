/*
 * Turns a host's key press into one character code by first match: the named virtual keys, then
 * the keypad digits, then the character sent with the key.
 */
#include "vst_shell/host_keys.h"

namespace tavren {

namespace {

constexpr int kBackspace = 8;
constexpr int kCarriageReturn = 13;
constexpr int kEscape = 27;

} // namespace

int hostKeyCharacter(int character, vst::intptr virtualKey) {
    switch (virtualKey) {
    case vst::VKEY_BACK:
        return kBackspace;
    case vst::VKEY_RETURN:
    case vst::VKEY_ENTER:
        return kCarriageReturn;
    case vst::VKEY_ESCAPE:
        return kEscape;
    case vst::VKEY_ADD:
        return '+';
    case vst::VKEY_SUBTRACT:
        return '-';
    case vst::VKEY_SEPARATOR:
    case vst::VKEY_DECIMAL:
        return '.';
    default:
        break;
    }
    // Relies on the ten keypad codes being consecutive: VKEY_NUMPAD0 + 7 gives '0' + 7, which is
    // '7'.
    if (virtualKey >= vst::VKEY_NUMPAD0 && virtualKey <= vst::VKEY_NUMPAD9)
        return '0' + static_cast<int>(virtualKey - vst::VKEY_NUMPAD0);
    // Reached by virtual keys not matched above; a character of 0, a negative one or 128 and up
    // ends as 0.
    if (character >= 1 && character <= 127) return character;
    return 0;
}

} // namespace tavren
