// What the editor does with the pointer and the keys: knob drags and wheel steps, resets, the
// mode selectors, the header's buttons and lamps, the SLAM DIVE pad and typed values.
#include "editor/editor_layout.h"
#include "editor/editor_window.h"
#include "feedback/feedback_capture.h"
#include "feedback/state_json.h"
#include "platform/clock.h"
#include "product/product_names.h"
#include "product/version.h"
#include "update/update_badge_click.h"

#include <algorithm>
#include <ctime>

namespace tavren {

namespace {

constexpr float kDragPerUnit = 0.00625f;   // a full sweep in 160 layout units
constexpr float kFineDragPerUnit = 0.002f; // ... or 500 with Shift
constexpr float kWheelStep = 0.02f;
constexpr float kFineWheelStep = 0.002f;
constexpr int kHideMargin = 140; // a top-level window this close around us is the host's frame

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// The row must be 0 to 19: operator[] checks nothing, so callers turn away hitKnob's -1 first.
int knobParam(int row) {
    return layout::knobTable[static_cast<std::size_t>(row)].param;
}

} // namespace

// Turns a pointer position into layout units, truncating toward zero; at scale 0.8, pixel 400
// becomes 500. A scale of 0.01 or less counts as 1, which keeps the division away from zero. The
// 16-bit cast restores the sign, so a word of 65535 reads as -1, just left of or above the client
// area.
int EditorWindow::layoutUnits(int pixels) const {
    const float scale = state.uiScale > 0.01f ? state.uiScale : 1.0f;
    // Positions arrive as the signed 16-bit words of a window message.
    const auto word = static_cast<std::int16_t>(pixels);
    return static_cast<int>(static_cast<float>(word) / scale);
}

void EditorWindow::onMouseMove(int x, int y, bool shift) {
    // A drag takes every move, even off the knob, and leaves the hover state alone. The value is
    // worked out from the start of the drag, not from the last move, so rounding does not build
    // up. From 0.5, moving 40 units up (y shrinks) gives 0.5 + 40 * 0.00625 = 0.75.
    if (state.dragKnob >= 0 && state.dragKnob < static_cast<int>(layout::knobTable.size())) {
        const float perUnit = shift ? kFineDragPerUnit : kDragPerUnit;
        const float value =
            clamp01(state.dragStartValue + static_cast<float>(state.dragStartY - y) * perUnit);
        host_.setEdit(knobParam(state.dragKnob), value);
        refresh();
        return;
    }
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    const int knob = layout::hitKnob(fx, fy);
    const int lamp = layout::hitHeaderLamp(fx, fy);
    const bool update = layout::updateBadgeRect.contains(fx, fy);
    const bool feedback = layout::feedbackRect.contains(fx, fy);
    const bool recover = layout::recoverRect.contains(fx, fy);
    // Most moves change no hover target; returning here saves a repaint for each of them.
    if (knob == state.hoverKnob && lamp == state.hoverHeaderButton && update == state.hoverUpdate &&
        feedback == state.hoverFeedback && recover == state.hoverRecover)
        return;
    state.hoverKnob = knob;
    state.hoverHeaderButton = lamp;
    state.hoverUpdate = update;
    state.hoverFeedback = feedback;
    state.hoverRecover = recover;
    refresh();
}

// Bypass counts as on from 0.5 up, so 0.7 goes to 0 and 0.3 to 1. Callers refresh.
void EditorWindow::toggleBypass() {
    host_.setEdit(Bypass, host_.parameter(Bypass) >= 0.5f ? 0.0f : 1.0f);
}

// The header's controls, the RESET ENGINE button and the dive pad, in the order they take a
// click. True when one took it; the value entry stays as it was.
bool EditorWindow::onHeaderClick(int x, int y) {
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    // The button lies over part of the DIVE DEPTH knob, and the point (604, 350) hits both. It
    // counts only while the shield is tripped, and onLeftDown asks here before it tries the knobs,
    // so the button wins.
    if (host_.shieldTripped() && layout::hitResetButton(fx, fy)) {
        host_.resetEngine();
        refresh();
        return true;
    }
    switch (layout::hitHeaderLamp(fx, fy)) {
    case layout::lampBypass:
        toggleBypass();
        refresh();
        return true;
    case layout::lampZoom:
        // No refresh is needed here: toggleZoom resizes the window and refreshes by itself.
        toggleZoom();
        return true;
    case layout::lampHide:
        hideHostWindow();
        return true;
    default:
        break;
    }
    if (layout::updateBadgeRect.contains(fx, fy)) {
        updateFlow_.onUpdateBadgeClick(host_.updateClient(), window_);
        refresh();
        return true;
    }
    if (layout::feedbackRect.contains(fx, fy)) {
        FeedbackInputs inputs;
        inputs.reporter = {product::kName, product::kVersionText};
        inputs.stateJson = buildStateJson(host_.stateSummary());
        inputs.hostLabel = host_.hostLabel();
        inputs.now = std::time(nullptr);
        // This is the frame as last composed, before this click's own refresh.
        inputs.frame = &picture_.frame;
        inputs.owner = window_;
        // Kept in a member because the answer comes as a messageBoxClosed event, where handleEvent
        // hands it to answerFeedback.
        feedbackPress_ = captureFeedback(inputs);
        showFeedbackMessage(feedbackPress_, window_);
        refresh();
        return true;
    }
    if (layout::recoverRect.contains(fx, fy)) {
        // The click is used up even when nothing was recovered; only the repaint depends on the
        // result.
        if (host_.recoverSession()) refresh();
        return true;
    }
    const int n = host_.programCount();
    if (layout::presetPrevRect.contains(fx, fy)) {
        // Adding n keeps the left side of % from going negative: with 8 programs, going back from
        // 0 gives (0 - 1 + 8) % 8 = 7. The test on n avoids a division by zero when there are no
        // programs.
        if (n > 0) host_.setProgram((host_.currentProgram() - 1 + n) % n);
        host_.storeSession();
        refresh();
        return true;
    }
    if (layout::presetNextRect.contains(fx, fy)) {
        if (n > 0) host_.setProgram((host_.currentProgram() + 1) % n);
        host_.storeSession();
        refresh();
        return true;
    }
    if (layout::presetNameRect.contains(fx, fy)) {
        // The choice comes back as a popupClosed event, which handleEvent passes to
        // onProgramChosen.
        showProgramMenu();
        return true;
    }
    if (layout::bypassRect.contains(fx, fy)) {
        toggleBypass();
        refresh();
        return true;
    }
    if (layout::diveRect.contains(fx, fy)) {
        // The trigger stays at 1 until onLeftUp sees diveHeld and sets it to 0. The capture lets
        // that release arrive even when the pointer has left the window.
        state.diveHeld = true;
        host_.setEdit(DiveTrg, 1.0f);
        host_.requestDive();
        window::captureMouse(window_);
        refresh();
        return true;
    }
    return false;
}

void EditorWindow::onModeClick(int x, int y) {
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    struct Row {
        const layout::ModeSelector& selector;
        float step;
    };
    // Four-way rows first, then the three-way ones, each pair in this order.
    const Row rows[] = {{layout::driveModeSelector, 1.0f / 3.0f},
                        {layout::filterModeSelector, 1.0f / 3.0f},
                        {layout::crushModeSelector, 0.5f},
                        {layout::diveSyncSelector, 0.5f}};
    // The first pass tests rows 0 and 1 with four choices, the second rows 2 and 3 with three, so
    // the order of the rows array must match these bounds.
    for (int pass = 0; pass < 2; ++pass) {
        const int count = pass == 0 ? 4 : 3;
        for (int j = 0; j < count; ++j) {
            for (int r = pass * 2; r < pass * 2 + 2; ++r) {
                const Row& row = rows[r];
                if (!row.selector.rects[static_cast<std::size_t>(j)].contains(fx, fy)) continue;
                // Choice j of n becomes j / (n - 1), which modeIndex turns back into j: the third
                // of four gives 2/3, and 2/3 * 3 + 0.5 = 2.5 truncates to 2.
                const float value =
                    pass == 0 ? static_cast<float>(j) / 3.0f : static_cast<float>(j) * row.step;
                host_.beginEdit(row.selector.param);
                host_.setEdit(row.selector.param, value);
                host_.endEdit(row.selector.param);
                return;
            }
        }
    }
}

// A press goes to the header's controls first, then to the knobs, then to the mode selectors.
void EditorWindow::onLeftDown(int x, int y) {
    window::focus(window_);
    if (onHeaderClick(x, y)) return;
    const int row = layout::hitKnob(static_cast<float>(x), static_cast<float>(y));
    if (row >= 0) {
        const int param = knobParam(row);
        state.dragKnob = row;
        state.dragStartY = y;
        state.dragStartValue = host_.parameter(param);
        // This edit stays open for the whole drag; onLeftUp ends it for the same row.
        host_.beginEdit(param);
        state.valueEntry.arm(param);
        window::captureMouse(window_);
    } else {
        // A press that misses the knobs also ends the wait for a typed value.
        state.valueEntry.disarm();
        onModeClick(x, y);
    }
    refresh();
}

// A press starts a dive or a drag, not both, since onHeaderClick returns before the knobs are
// tried. A release with neither under way does nothing.
void EditorWindow::onLeftUp() {
    if (state.diveHeld) {
        state.diveHeld = false;
        host_.setEdit(DiveTrg, 0.0f);
        window::releaseMouse(window_);
        refresh();
    } else if (state.dragKnob >= 0) {
        // Must come before dragKnob is cleared, because the row tells which parameter to end.
        host_.endEdit(knobParam(state.dragKnob));
        state.dragKnob = -1;
        window::releaseMouse(window_);
        refresh();
    }
}

// Serves both double clicks and right presses. The reset is a complete edit of its own and starts
// no drag, so no release has to finish it.
void EditorWindow::onResetClick(int x, int y) {
    const int row = layout::hitKnob(static_cast<float>(x), static_cast<float>(y));
    if (row < 0) return;
    const int param = knobParam(row);
    host_.beginEdit(param);
    host_.setEdit(param, host_.parameterDefault(param));
    host_.endEdit(param);
    refresh();
}

// Returns false off the knobs, so the event is reported as unused.
bool EditorWindow::onWheel(int x, int y, int wheelDelta, bool shift) {
    const int row = layout::hitKnob(static_cast<float>(x), static_cast<float>(y));
    if (row < 0) return false;
    float step = shift ? kFineWheelStep : kWheelStep;
    // Only the sign of the delta counts: 120 and 240 both move the value by one step.
    if (wheelDelta < 0) step = -step;
    const int param = knobParam(row);
    host_.beginEdit(param);
    host_.setEdit(param, clamp01(host_.parameter(param) + step));
    host_.endEdit(param);
    refresh();
    return true;
}

bool EditorWindow::onKeyDown(int virtualKey) {
    return applyEntryResult(state.valueEntry.keyWindows(virtualKey, platform::tickMilliseconds()));
}

// The caller supplies the time here, while onKeyDown reads platform::tickMilliseconds, the clock
// timerTick also uses to expire the entry.
bool EditorWindow::keyFromHost(int character, std::uint64_t nowMs) {
    return applyEntryResult(state.valueEntry.keyChar(character, nowMs));
}

// Both key paths end here. An ignored key returns false and stays unused; any other result
// repaints, so the typed text shows.
bool EditorWindow::applyEntryResult(EntryResult result) {
    if (result == entryIgnored) return false;
    if (result == entryCommit) {
        ValueEntry& entry = state.valueEntry;
        // Text that yields no value sets nothing, yet it is still cleared and the key still counts
        // as used.
        if (const std::optional<float> typed = entry.value())
            host_.setTypedValue(entry.paramIndex, *typed);
        entry.clearText();
    }
    refresh();
    return true;
}

void EditorWindow::hideHostWindow() {
    window::hideHostWindow(window_, kHideMargin);
}

} // namespace tavren
