#include "editor/editor_window.h"

#include "editor/editor_picture.h"
#include "platform/clock.h"
#include "product/product_names.h"
#include "product/version.h"
#include "shield/entry_scope.h"
#include "shield/fault_hook.h"
#include "shield/guarded_call.h"

#include <algorithm>
#include <string>

namespace tavren {

namespace {

constexpr float kDiveShownThreshold = 0.005f;

int scaledSize(float scale, int size) {
    return static_cast<int>(scale * static_cast<float>(size) + 0.5f);
}

// "<name>V<major><minor>Editor": a new release registers a class of its own, so two releases
// loaded in one host process never share one.
const char* windowClassName() {
    static const std::string name = std::string(product::kName) + "V" +
                                    std::to_string(product::kVersionMajor) +
                                    std::to_string(product::kVersionMinor) + "Editor";
    return name.c_str();
}

const char* windowTitle() {
    static const std::string title = std::string(product::kName) + " v" + product::kVersionText;
    return title.c_str();
}

} // namespace

EditorWindow::~EditorWindow() {
    shield::cancelTeardown(this);
    closeNow();
}

bool EditorWindow::open(void* parent) {
    // A host that closes and reopens the editor from inside our request (a new frame for a new
    // size) gets the new window now; the old one goes at once, its pump frees it on the way out.
    if (closePending_) {
        closePending_ = false;
        shield::cancelTeardown(this);
        closeNow();
    }
    if (window_ != nullptr) return false;
    const EditorSize size = host_.editorSize();
    window::Options options;
    options.className = windowClassName();
    options.title = windowTitle();
    options.width = size.width;
    options.height = size.height;
    options.cornerDiameter = kCornerDiameter;
    options.timerMs = kTimerMs;
    options.darkHostFrame = true;
    window_ = window::create(parent, options, &EditorWindow::onEvent, this);
    if (window_ != nullptr) ++windowsOpened_;
    return window_ != nullptr;
}

void EditorWindow::close() {
    if (!shield::insideOurCallback()) {
        closeNow();
        return;
    }
    // The code that asked the host is still on the stack and uses the window after the host
    // returns; an open pop-up (on Windows its loop is on the stack too) ends now, unanswered.
    window::dismissPopup(window_);
    if (closePending_ || window_ == nullptr) return;
    closePending_ = true;
    shield::deferTeardown(&EditorWindow::closeDeferred, this);
}

void EditorWindow::closeDeferred(void* self) {
    auto* editor = static_cast<EditorWindow*>(self);
    if (!editor->closePending_) return;
    editor->closePending_ = false;
    editor->closeNow();
}

void EditorWindow::closeNow() {
    if (window_ != nullptr) {
        window::Window* w = window_;
        window_ = nullptr;
        window::destroy(w);
    }
    releaseDrawing();
}

void* EditorWindow::handle() const {
    return window::nativeHandle(window_);
}

void EditorWindow::refresh() {
    if (window::alive(window_)) window::invalidate(window_);
}

void EditorWindow::idle() {
    if (window_ == nullptr) return;
    updateFlow_.pump();
    const std::uint64_t pumped = windowsOpened_;
    // A window closed during its pump was freed there; only the one still open here is ours.
    if (!window::pump(window_) && pumped == windowsOpened_ && !closePending_) closeNow();
}

void EditorWindow::toggleZoom() {
    state.zoomed = !state.zoomed;
    state.uiScale = state.zoomed ? kZoomedScale : 1.0f;
    const int width = scaledSize(state.uiScale, kLayoutWidth);
    const int height = scaledSize(state.uiScale, kLayoutHeight);
    if (window::alive(window_)) window::resize(window_, width, height);
    host_.requestEditorSize(width, height);
    refresh();
}

// After a fault the event is dropped (not used), which is all the default processing an X11
// window gets; the editor stays open for the next one.
bool EditorWindow::onEvent(void* self, const window::Event& event) {
    auto* editor = static_cast<EditorWindow*>(self);
    // On Windows the events come straight from the host's message loop, not through the
    // dispatcher: this is where the plug-in's own code starts.
    const shield::EntryScope scope;
    bool used = false;
    shield::guardedCall("WndProc", [&] {
        TAVREN_FAULT_POINT(WndProc);
        used = editor->handleEvent(event);
    });
    return used;
}

bool EditorWindow::handleEvent(const window::Event& event) {
    const int x = layoutUnits(event.x);
    const int y = layoutUnits(event.y);
    switch (event.kind) {
    case window::EventKind::paint:
        paintEditor(event.area);
        return true;
    case window::EventKind::timer:
        timerTick();
        return true;
    case window::EventKind::destroy:
        releaseDrawing();
        return true;
    case window::EventKind::popupClosed:
        onProgramChosen(event.choice);
        return true;
    case window::EventKind::messageBoxClosed:
        // One question at a time: the badge's, when the update panel could not open, or
        // FEEDBACK's.
        if (updateFlow_.awaitingAnswer())
            updateFlow_.answer(event.choice);
        else
            answerFeedback(feedbackPress_, event.choice == window::answerYes, window_);
        return true;
    case window::EventKind::mouseMove:
        onMouseMove(x, y, event.shift);
        return true;
    case window::EventKind::mouseDown:
        onLeftDown(x, y);
        return true;
    case window::EventKind::mouseUp:
        onLeftUp();
        return true;
    case window::EventKind::doubleClick:
    case window::EventKind::rightDown:
        onResetClick(x, y);
        return true;
    case window::EventKind::wheel:
        return onWheel(x, y, event.wheelDelta, event.shift);
    case window::EventKind::keyDown:
        return onKeyDown(event.keyCode);
    }
    return false;
}

bool EditorWindow::composeFrame(int width, int height) {
    if (!composeEditorFrame(picture_, host_, state, width, height)) return false;
    if (!picture_.changed.empty()) ++framesComposed_;
    return true;
}

void EditorWindow::paintEditor(gfx::RectI exposed) {
    ++paintsHandled_;
    const int w = window::width(window_);
    const int h = window::height(window_);
    if (!composeFrame(w, h)) return;
    // The system's exposed area is copied whole; a rectangle that lies off the client altogether
    // stands for the whole client.
    const bool anyExposed = exposed.width() > 0 && exposed.height() > 0;
    exposed.left = std::max(exposed.left, 0);
    exposed.top = std::max(exposed.top, 0);
    exposed.right = std::min(exposed.right, w);
    exposed.bottom = std::min(exposed.bottom, h);
    if (anyExposed && (exposed.width() <= 0 || exposed.height() <= 0)) exposed = {0, 0, w, h};
    const gfx::RectI whole{0, 0, w, h};
    if (anyExposed && exposed.width() == w && exposed.height() == h) {
        window::present(window_, picture_.frame, whole);
        return;
    }
    if (anyExposed) window::present(window_, picture_.frame, exposed);
    window::presentAreas(window_, picture_.frame, picture_.changed);
}

bool EditorWindow::active() const {
    return !host_.audioIdle() || state.dragKnob >= 0 || state.diveHeld ||
           host_.analysis().diveDepthShown.load(std::memory_order_relaxed) > kDiveShownThreshold ||
           (state.valueEntry.armed() && !state.valueEntry.text.empty());
}

void EditorWindow::timerTick() {
    state.valueEntry.expire(platform::tickMilliseconds());
    if (active()) {
        state.animating = true;
        refresh();
    } else if (state.animating) {
        state.animating = false;
        refresh();
    }
}

void EditorWindow::releaseDrawing() {
    state.knobImageCache.clear();
    picture_.release();
}

} // namespace tavren
