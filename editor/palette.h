// The editor's shared colours, 32-bit ARGB with alpha in the top byte. Colours used in one place
// only stay next to the drawing that uses them.
#pragma once

#include <cstdint>

namespace tavren::palette {

constexpr std::uint32_t cyanBase = 0xFF6EC4E8;
constexpr std::uint32_t cyanBright = 0xFFA2E0F8;
constexpr std::uint32_t amberBase = 0xFFE2BC7A;
constexpr std::uint32_t amberBright = 0xFFF6DAA2;
constexpr std::uint32_t panelTitle = 0xFFCEDAEA;
constexpr std::uint32_t mutedText = 0xFF5C6C84; // subtitles, notes, small captions
constexpr std::uint32_t dimText = 0xFF8C9CB4;   // idle button text, dim captions
constexpr std::uint32_t insetFill = 0xFF06090F; // scope, notes, meters
constexpr std::uint32_t insetOutline = 0xA51C2738;
constexpr std::uint32_t barTrack = 0xFF121824; // meters, dive depth bar

// The same colour with its alpha byte replaced.
constexpr std::uint32_t withAlpha(std::uint32_t argb, std::uint32_t alpha) {
    return (argb & 0x00FFFFFFu) | (alpha << 24);
}

} // namespace tavren::palette
