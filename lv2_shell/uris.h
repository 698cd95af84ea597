// The plug-in's own names in LV2: its URI, its state keys and its presets. They are written into
// hosts' sessions and must never change.
#pragma once

namespace tavren::lv2 {

inline constexpr const char* kPluginUri = "urn:tavrenaudio:tavrengrind";
inline constexpr const char* kStateProgramUri = "urn:tavrenaudio:tavrengrind#program";
inline constexpr const char* kStateProgramNamesUri = "urn:tavrenaudio:tavrengrind#programNames";
// Factory program N (1..30) is the preset kPresetUriPrefix followed by N in two digits.
inline constexpr const char* kPresetUriPrefix = "urn:tavrenaudio:tavrengrind#preset";
// The editor UI, and the names of the messages between it and the plug-in: kMessageUriPrefix
// followed by a message's or a property's name.
inline constexpr const char* kUiUri = "urn:tavrenaudio:tavrengrind#ui";
inline constexpr const char* kMessageUriPrefix = "urn:tavrenaudio:tavrengrind#";

} // namespace tavren::lv2
