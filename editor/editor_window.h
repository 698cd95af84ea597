// The plug-in's editor: its window inside the host's parent window, the two drawing layers and
// the timer that keeps the picture current while anything on it can change.
#pragma once

#include "editor/editor_host.h"
#include "editor/editor_picture.h"
#include "editor/editor_state.h"
#include "editor/menu_rows.h"
#include "editor/value_entry.h"
#include "feedback/feedback_capture.h"
#include "platform/gfx.h"
#include "platform/window.h"
#include "update/update_badge_click.h"

#include <cstdint>
#include <vector>

namespace tavren {

class EditorWindow {
public:
    // The design surface every coordinate of the editor is written in.
    static constexpr int kLayoutWidth = 1140;
    static constexpr int kLayoutHeight = 680;
    static constexpr int kTimerMs = 25;
    static constexpr int kCornerDiameter = 12;
    static constexpr float kZoomedScale = 0.8f;

    explicit EditorWindow(EditorHost& host) : host_(host) {}
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;
    ~EditorWindow();

    // [ui-thread] Opens the window inside parent at the size the host was told;
    // false when it is already open or the window cannot be made.
    bool open(void* parent);
    // Closes the window (and its pop-up, without acting on it) and empties the layers and the
    // knob image cache; harmless when closed. Asked from inside one of the plug-in's own calls to
    // the host (automation, a size request), the close waits until that call has returned.
    void close();
    bool isOpen() const { return window_ != nullptr; }
    // The open window's native handle, null while closed.
    void* handle() const;
    // Asks for a repaint of the whole client area, so the next paint shows new values.
    void refresh();
    // [ui-thread] The host's idle call: handles the window's input, timer and paints. A window
    // whose parent the host destroyed is cleaned up here.
    void idle();

    // Toggles between 100 and 80 percent: the window follows, and the host is asked to make its
    // frame follow.
    void toggleZoom();

    // Brings the frame layer up to date for width x height pixels: the background is redrawn
    // only when the size changed, and of the frame only the views whose inputs changed. False
    // for a size below 1.
    bool composeFrame(int width, int height);
    // The frame last composed: what the window shows, and the feedback screenshot's source.
    const gfx::Layer& frameLayer() const { return picture_.frame; }
    // The pixel rectangles the last composition drew; empty when nothing had changed.
    const std::vector<gfx::RectI>& changedAreas() const { return picture_.changed; }
    // Compositions that drew anything since the instance was made (a paint in which nothing
    // changed draws nothing and copies only what the system asks to be shown again).
    std::uint64_t framesComposed() const { return framesComposed_; }
    // Paints the window asked for since the instance was made (the timer asks for one at every
    // tick while the editor is active).
    std::uint64_t paintsHandled() const { return paintsHandled_; }

    EditorState state;

    // [ui-thread] A key the host passed on for the value entry, as the character it stands for
    // (its shell knows the host's key codes); true when the entry took it.
    bool keyFromHost(int character, std::uint64_t nowMs);

    // The program list below the program name button; the program chosen there is loaded when
    // its answer arrives.
    void showProgramMenu();

private:
    static void drawProgramMenu(void* self, gfx::Layer& layer);
    static window::PopupReply programMenuInput(void* self, const window::Event& event);
    void onProgramChosen(int chosen);
    static void closeDeferred(void* self);
    void closeNow();

    static bool onEvent(void* self, const window::Event& event);
    bool handleEvent(const window::Event& event);

    // Input (editor_input.cpp). Points are in layout units.
    void onMouseMove(int x, int y, bool shift);
    void onLeftDown(int x, int y);
    void onLeftUp();
    void onResetClick(int x, int y);
    bool onWheel(int x, int y, int wheelDelta, bool shift);
    bool onKeyDown(int virtualKey);
    // Acts on what the value entry made of a key: a committed text becomes the parameter's
    // typed value. True unless the entry ignored the key.
    bool applyEntryResult(EntryResult result);
    bool onHeaderClick(int x, int y);
    void onModeClick(int x, int y);
    void toggleBypass();
    void hideHostWindow();
    int layoutUnits(int pixels) const;
    void paintEditor(gfx::RectI exposed);
    void timerTick();
    bool active() const;
    void releaseDrawing();

    EditorHost& host_;
    window::Window* window_ = nullptr;
    EditorPicture picture_;
    std::uint64_t windowsOpened_ = 0; // tells a window reopened during a pump from the old one
    bool closePending_ = false;
    MenuRows programRows_;
    std::uint64_t framesComposed_ = 0;
    std::uint64_t paintsHandled_ = 0;
    FeedbackPress feedbackPress_; // the last FEEDBACK press, while its message box is open
    // The update panel a badge click opened, driven by this window's pump.
    TavrenUpdateShield::UpdateBadgeFlow updateFlow_;
};

} // namespace tavren
