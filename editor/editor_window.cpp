#include "editor/editor_window.h"

namespace tavren {

// This build has no window system behind the editor yet: it never opens, so there is never a
// window to refresh or close.
bool EditorWindow::open(void* parent) {
    (void)parent;
    (void)owner_;
    return false;
}

void EditorWindow::close() {
    window_ = nullptr;
}

void EditorWindow::refresh() {}

} // namespace tavren
