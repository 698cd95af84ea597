// The keys a VST 2.4 host passes on with effEditKeyDown, as the characters the editor's value
// entry takes.
#pragma once

#include "vst/aeffect.h"

namespace tavren {

// The character for a key: the host's virtual key when it names one the entry uses (Backspace
// 8, Return and Enter 13, Escape 27, the keypad's digits, signs and decimal keys), else the
// key's own character when it is 7-bit; 0 for a key the entry has no use for.
int hostKeyCharacter(int character, vst::intptr virtualKey);

} // namespace tavren
