// The plug-in's editor: its window inside the host's parent window and its interaction state.
#pragma once

#include "editor/value_entry.h"

namespace tavren {

class PluginInstance;

class EditorWindow {
public:
    explicit EditorWindow(PluginInstance& owner) : owner_(owner) {}
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;
    ~EditorWindow() { close(); }

    // [ui-thread] Opens the window inside parent; false when it did not open (or is open).
    bool open(void* parent);
    void close();
    bool isOpen() const { return window_ != nullptr; }
    // The open window, null while closed.
    void* handle() const { return window_; }
    // Invalidates the whole client area without erasing, so the next paint shows new values.
    void refresh();

    ValueEntry valueEntry;

private:
    PluginInstance& owner_;
    void* window_ = nullptr;
};

} // namespace tavren
