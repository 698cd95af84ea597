// The editor's interaction and drawing state shared by the window plumbing, the painting and the
// input handling. Lives in EditorWindow for the life of the instance; the window only comes and
// goes between open and close.
#pragma once

#include "editor/value_entry.h"
#include "platform/gfx.h"

#include <unordered_map>

namespace tavren {

struct EditorState {
    // Zoom: uiScale is 1.0, or 0.8 while zoomed. Pointer positions are divided by it.
    bool zoomed = false;
    float uiScale = 1.0f;

    // The last timer tick found the editor active (audio running, a drag, a dive, an entry).
    bool animating = false;

    // Pointer interaction (layout units).
    int dragKnob = -1;          // knobTable row being dragged
    int dragStartY = 0;         // pointer y at the start of the drag
    float dragStartValue = 0;   // the parameter's value at the start of the drag
    int hoverKnob = -1;         // knob row under the pointer
    int hoverHeaderButton = -1; // header lamp under the pointer (0, 1, 2)
    bool hoverUpdate = false;
    bool hoverFeedback = false;
    bool hoverRecover = false;
    bool diveHeld = false; // the SLAM DIVE pad is held

    // The knob armed for a typed value, and the text typed so far.
    ValueEntry valueEntry;

    // Rendered knob bodies by key (the knob radius rounded and clamped to 10..72). Entries are
    // never replaced; the whole map is emptied when the window closes.
    std::unordered_map<int, gfx::Layer> knobImageCache;
};

} // namespace tavren
