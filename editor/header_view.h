// The header's controls as the frame draws them: program buttons, RECOVER, FEEDBACK, the bypass
// button, the update badge and the three lamps.
#pragma once

#include "platform/gfx.h"

#include <string>

namespace tavren {

class EditorHost;
struct EditorState;

// The program name button's text: the current program's name, or "Init Clean" when the index
// is out of range, followed by the drop-down hint.
std::string programButtonText(const std::string& programName);

void drawHeaderControls(gfx::DrawContext& dc, const EditorHost& host, const EditorState& state);

} // namespace tavren
