// The plug-in's parameters as LV2 control ports: each port carries its parameter in the units the
// editor shows (%, dB, Hz, bit, st, ms, a mode's number, a switch), and these functions turn a
// port's value into the normalised value the engine and the VST 2.4 library use, and back.
#pragma once

#include "dsp/params.h"

#include <optional>
#include <span>

namespace tavren::lv2 {

// The ports in index order: the 26 parameters first, so that a control port's index is its
// parameter's, then the audio, the event input and the editor's feed.
enum PortIndex : int {
    kFirstControlPort = 0,
    kAudioInLeft = kParamCount,
    kAudioInRight,
    kAudioOutLeft,
    kAudioOutRight,
    kEventsIn,
    // What the engine shows the editor, sent to the UI as atom messages (lv2_shell/ui_messages.h).
    kEditorFeedOut,
    kPortCount,
};

enum class PortKind { Continuous, Integer, Toggle, Enabled };

struct ControlPortInfo {
    const char* symbol;
    const char* unitUri; // empty: no unit
    float minimum;
    float maximum;
    PortKind kind;
    std::span<const char* const> choices; // labels of 0, 1, 2, ... for a mode parameter
};

const ControlPortInfo& controlPortInfo(int index);

// The normalised value for a port's value; a port value outside its range is clamped, NaN counts
// as the minimum.
float portToNormalised(int index, float portValue);

// The port value that portToNormalised turns into exactly normalised, the nearest one to the
// parameter's display value; none when no float does (the build of the bundle then stops).
std::optional<float> normalisedToPort(int index, float normalised);

// A port value for any normalised value, such as a knob drag leaves: the shortest display value
// that gives the normalised value exactly when one does, else the display value itself. Cheap
// enough for every pointer move; portToNormalised of the result is what the plug-in then runs.
float portValueNear(int index, float normalised);

} // namespace tavren::lv2
