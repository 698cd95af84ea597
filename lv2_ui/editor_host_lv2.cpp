// The editor's host interface in the LV2 UI: each request goes to the UI instance, which turns
// it into port writes and messages to the plug-in (lv2_ui/lv2_ui.cpp).
#include "editor/draw_kit.h"
#include "editor/editor_host.h"
#include "lv2_ui/lv2_ui.h"
#include "plugin/parameter_table.h"

#include <array>

namespace tavren {

float EditorHost::parameter(int index) const {
    return binding_.ui.parameter(index);
}

std::string EditorHost::parameterText(int index) const {
    std::array<char16_t, kDisplayBufferUnits> display{};
    parameterDisplay(index, binding_.ui.parameters(), display.data());
    // Forces an end on the text even if the display filled the whole buffer, since the conversion
    // gets only a pointer.
    display.back() = 0;
    return utf16ToUtf8(display.data());
}

float EditorHost::parameterDefault(int index) const {
    return binding_.ui.parameterDefault(index);
}

// A gesture is told to a host that listens (ui:touch), so that its automation in touch mode
// starts and ends with the producer's hand.
void EditorHost::beginEdit(int index) {
    binding_.ui.touch(index, true);
}

// The value goes through the port's display units and back, so parameter() afterwards returns what
// the plug-in will run on, which can differ slightly from value.
void EditorHost::setEdit(int index, float value) {
    binding_.ui.setEdit(index, value);
}

// The session is stored once here, at the end of the gesture, and not on each setEdit of a drag.
void EditorHost::endEdit(int index) {
    binding_.ui.touch(index, false);
    binding_.ui.storeSession();
}

// A typed value is a complete gesture of its own: grab, one edit, release, store. Text that gives
// no normalised value returns false before the host is told anything.
bool EditorHost::setTypedValue(int index, float valueInDisplayUnits) {
    const std::optional<float> normalised = typedToNormalised(index, valueInDisplayUnits);
    if (!normalised) return false;
    binding_.ui.touch(index, true);
    binding_.ui.setEdit(index, *normalised);
    binding_.ui.touch(index, false);
    binding_.ui.storeSession();
    return true;
}

int EditorHost::programCount() const {
    return binding_.ui.programCount();
}

int EditorHost::currentProgram() const {
    return binding_.ui.currentProgram();
}

std::string EditorHost::programName(int index) const {
    return binding_.ui.programName(index);
}

// Sends the program's values through the ports first, then the choice itself as a message. An
// index out of range does nothing.
void EditorHost::setProgram(int index) {
    binding_.ui.setProgram(index);
}

void EditorHost::announceParameters() {
    binding_.ui.announceParameters();
}

// This is the UI's own copy, filled from feed messages as they arrive; the reference is good only
// while the UI instance lives.
const AnalysisFeed& EditorHost::analysis() const {
    return binding_.ui.analysis();
}

bool EditorHost::audioIdle() const {
    return binding_.ui.audioIdle();
}

void EditorHost::requestDive() {
    binding_.ui.requestDive();
}

bool EditorHost::shieldTripped() const {
    return binding_.ui.shieldTripped();
}

// Clears the UI's tripped flag at once; a later feed sets it again if the engine is still stopped.
void EditorHost::resetEngine() {
    binding_.ui.resetEngine();
}

void EditorHost::storeSession() {
    binding_.ui.storeSession();
}

bool EditorHost::sessionAvailable() const {
    return binding_.ui.sessionAvailable();
}

// On false the current parameters and program stay as they were, because the kept state is decoded
// into separate values first.
bool EditorHost::recoverSession() {
    return binding_.ui.recoverSession();
}

// Built from the UI's copies, so it shows the last state the UI knows, with parameters as
// normalised values.
StateSummary EditorHost::stateSummary() const {
    const lv2::Lv2Ui& ui = binding_.ui;
    StateSummary summary;
    summary.sampleRate = ui.sampleRate();
    summary.programName = ui.programName(ui.currentProgram());
    for (int i = 0; i < kParamCount; ++i)
        summary.params[static_cast<std::size_t>(i)] = ui.parameter(i);
    return summary;
}

EditorSize EditorHost::editorSize() const {
    return binding_.ui.editorSize();
}

void EditorHost::requestEditorSize(int width, int height) {
    binding_.ui.requestEditorSize(width, height);
}

TavrenUpdateShield::TavrenUpdateClient& EditorHost::updateClient() const {
    return binding_.ui.updateClient();
}

const char* EditorHost::hostLabel() const {
    return "LV2 Host";
}

} // namespace tavren
