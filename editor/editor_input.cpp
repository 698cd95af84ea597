// What the editor does with the pointer and the keys: knob drags and wheel steps, resets, the
// mode selectors, the header's buttons and lamps, the SLAM DIVE pad and typed values.
#include "editor/editor_layout.h"
#include "editor/editor_window.h"
#include "feedback/feedback_capture.h"
#include "feedback/state_json.h"
#include "platform/clock.h"
#include "plugin/plugin_instance.h"
#include "shield/crash_vault.h"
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
constexpr const char* kFeedbackHostLabel = "VST2 Host";

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

int knobParam(int row) {
    return layout::knobTable[static_cast<std::size_t>(row)].param;
}

} // namespace

int EditorWindow::layoutUnits(int pixels) const {
    const float scale = state.uiScale > 0.01f ? state.uiScale : 1.0f;
    // Positions arrive as the signed 16-bit words of a window message.
    const auto word = static_cast<std::int16_t>(pixels);
    return static_cast<int>(static_cast<float>(word) / scale);
}

void EditorWindow::onMouseMove(int x, int y, bool shift) {
    if (state.dragKnob >= 0 && state.dragKnob < static_cast<int>(layout::knobTable.size())) {
        const float perUnit = shift ? kFineDragPerUnit : kDragPerUnit;
        const float value =
            clamp01(state.dragStartValue + static_cast<float>(state.dragStartY - y) * perUnit);
        owner_.setParameterFromEditor(knobParam(state.dragKnob), value);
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

void EditorWindow::toggleBypass() {
    owner_.setParameterFromEditor(Bypass, loadParam(owner_.params, Bypass) >= 0.5f ? 0.0f : 1.0f);
}

// The header's controls, the RESET ENGINE button and the dive pad, in the order they take a
// click. True when one took it; the value entry stays as it was.
bool EditorWindow::onHeaderClick(int x, int y) {
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    if (owner_.shieldBypass.load(std::memory_order_relaxed) && layout::hitResetButton(fx, fy)) {
        owner_.shieldBypass.store(false, std::memory_order_relaxed);
        refresh();
        return true;
    }
    switch (layout::hitHeaderLamp(fx, fy)) {
    case layout::lampBypass:
        toggleBypass();
        refresh();
        return true;
    case layout::lampZoom:
        toggleZoom();
        return true;
    case layout::lampHide:
        hideHostWindow();
        return true;
    default:
        break;
    }
    if (layout::updateBadgeRect.contains(fx, fy)) {
        updateFlow_.onUpdateBadgeClick(owner_.updateClient, window_);
        refresh();
        return true;
    }
    if (layout::feedbackRect.contains(fx, fy)) {
        FeedbackInputs inputs;
        inputs.reporter = {owner_.pluginName, owner_.pluginVersion};
        inputs.stateJson = buildStateJson(owner_);
        inputs.hostLabel = kFeedbackHostLabel;
        inputs.now = std::time(nullptr);
        inputs.frame = &picture_.frame;
        inputs.owner = window_;
        feedbackPress_ = captureFeedback(inputs);
        showFeedbackMessage(feedbackPress_, window_);
        refresh();
        return true;
    }
    if (layout::recoverRect.contains(fx, fy)) {
        const std::string session = shield::readSession("TavrenGrind");
        if (!session.empty() && owner_.applyChunk(session.data(), session.size())) refresh();
        return true;
    }
    const int n = owner_.programCount();
    if (layout::presetPrevRect.contains(fx, fy)) {
        if (n > 0) owner_.setProgram((owner_.currentProgram - 1 + n) % n);
        owner_.storeSession();
        refresh();
        return true;
    }
    if (layout::presetNextRect.contains(fx, fy)) {
        if (n > 0) owner_.setProgram((owner_.currentProgram + 1) % n);
        owner_.storeSession();
        refresh();
        return true;
    }
    if (layout::presetNameRect.contains(fx, fy)) {
        showProgramMenu();
        return true;
    }
    if (layout::bypassRect.contains(fx, fy)) {
        toggleBypass();
        refresh();
        return true;
    }
    if (layout::diveRect.contains(fx, fy)) {
        state.diveHeld = true;
        owner_.setParameterFromEditor(DiveTrg, 1.0f);
        owner_.engine.requestEditorDive();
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
    for (int pass = 0; pass < 2; ++pass) {
        const int count = pass == 0 ? 4 : 3;
        for (int j = 0; j < count; ++j) {
            for (int r = pass * 2; r < pass * 2 + 2; ++r) {
                const Row& row = rows[r];
                if (!row.selector.rects[static_cast<std::size_t>(j)].contains(fx, fy)) continue;
                const float value =
                    pass == 0 ? static_cast<float>(j) / 3.0f : static_cast<float>(j) * row.step;
                owner_.setParameterFromEditor(row.selector.param, value);
                owner_.storeSession();
                return;
            }
        }
    }
}

void EditorWindow::onLeftDown(int x, int y) {
    window::focus(window_);
    if (onHeaderClick(x, y)) return;
    const int row = layout::hitKnob(static_cast<float>(x), static_cast<float>(y));
    if (row >= 0) {
        const int param = knobParam(row);
        state.dragKnob = row;
        state.dragStartY = y;
        state.dragStartValue = loadParam(owner_.params, param);
        valueEntry.arm(param);
        window::captureMouse(window_);
    } else {
        valueEntry.disarm();
        onModeClick(x, y);
    }
    refresh();
}

void EditorWindow::onLeftUp() {
    if (state.diveHeld) {
        state.diveHeld = false;
        owner_.setParameterFromEditor(DiveTrg, 0.0f);
        window::releaseMouse(window_);
        refresh();
    } else if (state.dragKnob >= 0) {
        state.dragKnob = -1;
        window::releaseMouse(window_);
        owner_.storeSession();
        refresh();
    }
}

void EditorWindow::onResetClick(int x, int y) {
    const int row = layout::hitKnob(static_cast<float>(x), static_cast<float>(y));
    if (row < 0) return;
    const int param = knobParam(row);
    owner_.setParameterFromEditor(param, owner_.parameterDefault(param));
    owner_.storeSession();
    refresh();
}

bool EditorWindow::onWheel(int x, int y, int wheelDelta, bool shift) {
    const int row = layout::hitKnob(static_cast<float>(x), static_cast<float>(y));
    if (row < 0) return false;
    float step = shift ? kFineWheelStep : kWheelStep;
    if (wheelDelta < 0) step = -step;
    const int param = knobParam(row);
    owner_.setParameterFromEditor(param, clamp01(loadParam(owner_.params, param) + step));
    owner_.storeSession();
    refresh();
    return true;
}

bool EditorWindow::onKeyDown(int virtualKey) {
    return owner_.applyEntryResult(handle(),
                                   valueEntry.keyWindows(virtualKey, platform::tickMilliseconds()));
}

void EditorWindow::hideHostWindow() {
    window::hideHostWindow(window_, kHideMargin);
}

} // namespace tavren
