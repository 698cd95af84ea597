// The editor of the loaded instance, drawn off-screen into a PNG, as a host window would show it.
#pragma once

#include "tools/host/hosted_plugin.h"

#include <string>

namespace tavren::render {

// Throws RenderError when the picture cannot be written. tripped shows the host shield's
// overlay, as after a fault in the audio path.
void drawEditorPicture(host::HostedPlugin& plugin, const std::string& pngPath, float zoom,
                       bool tripped);

} // namespace tavren::render
