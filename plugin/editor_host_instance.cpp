// The editor's host interface in the plug-in's own builds: each request goes to the instance the
// editor belongs to, which tells its host through the host link its shell gave it.
#include "editor/editor_host.h"

#include "editor/draw_kit.h"
#include "plugin/parameter_table.h"
#include "plugin/plugin_instance.h"

#include <array>

namespace tavren {

float EditorHost::parameter(int index) const {
    return binding_.instance.getParameter(index);
}

// Builds the text as UTF-16 in the parameter table and returns it as UTF-8. The converter gets a
// bare pointer without a length, so the last unit is forced to zero to keep the read inside the
// array.
std::string EditorHost::parameterText(int index) const {
    std::array<char16_t, kDisplayBufferUnits> display{};
    parameterDisplay(index, binding_.instance.parameters(), display.data());
    display.back() = 0;
    return utf16ToUtf8(display.data());
}

float EditorHost::parameterDefault(int index) const {
    return binding_.instance.parameterDefault(index);
}

void EditorHost::beginEdit(int index) {
    binding_.instance.beginEdit(index);
}

// The value is normalised. Calls for a gesture belong between beginEdit and endEdit with the same
// index, so that the host sees them as one change.
void EditorHost::setEdit(int index, float value) {
    binding_.instance.setParameterFromEditor(index, value);
}

void EditorHost::endEdit(int index) {
    binding_.instance.endEdit(index);
}

// Takes the number in the units the parameter displays, not 0..1: for a percent parameter, 50
// means half.
bool EditorHost::setTypedValue(int index, float valueInDisplayUnits) {
    return binding_.instance.setTypedValue(index, valueInDisplayUnits);
}

int EditorHost::programCount() const {
    return binding_.instance.programCount();
}

int EditorHost::currentProgram() const {
    return binding_.instance.currentProgramIndex();
}

std::string EditorHost::programName(int index) const {
    return binding_.instance.programName(index);
}

// The dispatcher follows the same call with refreshEditor; this path does not, so the editor that
// asks has to update its own picture.
void EditorHost::setProgram(int index) {
    binding_.instance.setProgram(index);
}

void EditorHost::announceParameters() {
    binding_.instance.announceParameters();
}

// Returns a reference into the instance's engine rather than a copy, so it must not be kept beyond
// the engine's life.
const AnalysisFeed& EditorHost::analysis() const {
    return binding_.instance.engine().analysis;
}

// The relaxed load yields the flag alone: seeing it set does not guarantee that other data written
// by the audio thread is visible yet.
bool EditorHost::audioIdle() const {
    return binding_.instance.activity().idle.load(std::memory_order_relaxed);
}

void EditorHost::requestDive() {
    binding_.instance.engine().requestEditorDive();
}

bool EditorHost::shieldTripped() const {
    return binding_.instance.shieldTripped();
}

void EditorHost::resetEngine() {
    binding_.instance.resetEngine();
}

void EditorHost::storeSession() {
    binding_.instance.storeSession();
}

bool EditorHost::sessionAvailable() const {
    return binding_.instance.sessionAvailable();
}

bool EditorHost::recoverSession() {
    return binding_.instance.recoverSession();
}

// Gathers a copy that no longer depends on the instance. The values are read one after another
// with no lock taken here, so a parameter that changes meanwhile may appear beside older ones.
StateSummary EditorHost::stateSummary() const {
    const PluginInstance& instance = binding_.instance;
    StateSummary summary;
    summary.sampleRate = instance.sampleRate();
    summary.programName = instance.programName(instance.currentProgramIndex());
    for (int i = 0; i < kParamCount; ++i)
        summary.params[static_cast<std::size_t>(i)] = instance.getParameter(i);
    return summary;
}

const char* EditorHost::hostLabel() const {
    return binding_.instance.hostLabel();
}

EditorSize EditorHost::editorSize() const {
    return binding_.instance.editorSize();
}

void EditorHost::requestEditorSize(int width, int height) {
    binding_.instance.requestEditorSize(width, height);
}

TavrenUpdateShield::TavrenUpdateClient& EditorHost::updateClient() const {
    return binding_.instance.updateClient();
}

} // namespace tavren
