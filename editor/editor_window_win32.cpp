// The Windows build of EditorWindow. The Win32 window and the GDI+ drawing behind it are not part
// of this build yet, so the editor never opens there: the host sees a failed effEditOpen and
// shows its own generic parameter view. The size bookkeeping still answers effEditGetRect.
#include "editor/editor_window.h"

#include "plugin/host_requests.h"
#include "plugin/plugin_instance.h"

namespace tavren {

bool EditorWindow::open(void* parent) {
    (void)parent;
    return false;
}

void EditorWindow::close() {
    releaseDrawing();
}

void* EditorWindow::handle() const {
    return nullptr;
}

void EditorWindow::refresh() {}

void EditorWindow::idle() {}

void EditorWindow::toggleZoom() {
    state.zoomed = !state.zoomed;
    state.uiScale = state.zoomed ? kZoomedScale : 1.0f;
    const int width = static_cast<int>(state.uiScale * kLayoutWidth + 0.5f);
    const int height = static_cast<int>(state.uiScale * kLayoutHeight + 0.5f);
    owner_.editorRect.right = static_cast<std::int16_t>(width);
    owner_.editorRect.bottom = static_cast<std::int16_t>(height);
    requestSizeWindow(owner_.hostCallback, owner_.effect, width, height);
}

bool EditorWindow::composeFrame(int width, int height) {
    (void)width;
    (void)height;
    return false;
}

void EditorWindow::releaseDrawing() {
    state.knobImageCache.clear();
    frameLayer_.release();
    backgroundLayer_.release();
}

} // namespace tavren
