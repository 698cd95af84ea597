#include "tools/render/editor_picture.h"

#include "editor/editor_snapshot.h"
#include "editor/editor_state.h"
#include "plugin/plugin_instance.h"
#include "tools/render/render_error.h"

namespace tavren::render {

void drawEditorPicture(host::HostedPlugin& plugin, const std::string& pngPath, float zoom,
                       bool tripped) {
    // The interface gives a host no way to ask for a picture of the editor without a window, so
    // this reads the instance behind the record directly. That is only sound for the plug-in
    // built from the same tree as this tool, which is the one it loads unless told otherwise.
    auto* instance = static_cast<PluginInstance*>(plugin.effect()->object);
    if (instance == nullptr) throw RenderError("the plug-in instance is gone");
    if (tripped) instance->shieldBypass.store(true, std::memory_order_relaxed);
    EditorState state;
    state.zoomed = zoom != 1.0f;
    state.uiScale = zoom;
    if (!writeEditorSnapshot(*instance, state, zoom, pngPath))
        throw RenderError("cannot write " + pngPath);
}

} // namespace tavren::render
