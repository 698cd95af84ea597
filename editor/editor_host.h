// What the editor, the feedback snapshot and the update badge may ask of the plug-in instance
// they belong to, and all they may ask. One implementation per build, as with the platform
// services: the plug-in libraries implement it over their format-neutral instance, whichever
// shell made it (plugin/editor_host_instance.cpp); a library that reaches the plug-in another
// way implements the same declaration over what it has, and the editor stays as it is.
#pragma once

#include "dsp/analysis_feed.h"
#include "feedback/state_json.h"

#include <string>

namespace TavrenUpdateShield {
class TavrenUpdateClient;
}

namespace tavren {

struct EditorSize {
    int width = 0;
    int height = 0;
};

class EditorHost {
public:
    // How this build's implementation reaches its instance; defined by that implementation.
    struct Binding;

    explicit EditorHost(Binding& binding) : binding_(binding) {}
    EditorHost(const EditorHost&) = delete;
    EditorHost& operator=(const EditorHost&) = delete;

    // Parameters: the normalised value (0 outside 0..25), the value as the knob shows it in
    // UTF-8, and the value a reset click returns to.
    float parameter(int index) const;
    std::string parameterText(int index) const;
    float parameterDefault(int index) const;

    // An edit of one parameter by the producer. beginEdit and endEdit bracket a gesture (a
    // drag, a wheel step, a reset, a mode click); setEdit stores each value and tells the host,
    // so its automation follows; endEdit has the crash vault keep the state the gesture left.
    // The Bypass switch and the SLAM DIVE pad set their parameter with setEdit alone.
    void beginEdit(int index);
    void setEdit(int index, float value);
    void endEdit(int index);
    // A value typed in the parameter's display units; false when the parameter takes none.
    bool setTypedValue(int index, float valueInDisplayUnits);

    // Programs. programName is empty outside 0..programCount()-1.
    int programCount() const;
    int currentProgram() const;
    std::string programName(int index) const;
    void setProgram(int index);
    // Tells the host every parameter's current value, in index order.
    void announceParameters();

    // What the engine shows the editor, and whether audio has gone quiet.
    const AnalysisFeed& analysis() const;
    bool audioIdle() const;
    // The SLAM DIVE pad's dive.
    void requestDive();

    // The host shield: whether it holds the engine in pass-through, and RESET ENGINE.
    bool shieldTripped() const;
    void resetEngine();

    // The crash vault: the state written after an edit, whether one is there, and RECOVER.
    void storeSession();
    bool sessionAvailable() const;
    bool recoverSession();

    // The feedback report's summary of the instance, and how the report names the host's kind.
    StateSummary stateSummary() const;
    const char* hostLabel() const;

    // The editor's size as the host was told it, and a new one to tell the host.
    EditorSize editorSize() const;
    void requestEditorSize(int width, int height);

    TavrenUpdateShield::TavrenUpdateClient& updateClient() const;

private:
    Binding& binding_;
};

} // namespace tavren
