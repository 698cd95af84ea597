// The editor as an LV2 UI: the same EditorWindow as in the VST 2.4 build, inside the host's
// parent window, over a copy of the plug-in's state that the host's port events keep current.
// Edits leave as port writes in display units, requests as atom messages on the plug-in's event
// port; the engine's analysis arrives on the feed port. Nothing here touches the plug-in's memory.
#pragma once

#include "dsp/analysis_feed.h"
#include "dsp/params.h"
#include "editor/editor_host.h"
#include "editor/editor_window.h"
#include "lv2_shell/ui_messages.h"
#include "plugin/programs.h"
#include "update/update_client.h"

#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavren::lv2 {
class Lv2Ui;
}

namespace tavren {

// The editor's host interface in the LV2 UI reaches the UI instance.
struct EditorHost::Binding {
    lv2::Lv2Ui& ui;
};

} // namespace tavren

namespace tavren::lv2 {

// What the host offers the UI: how to write to the plug-in's ports and which features it gave.
struct UiHostLink {
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    const LV2_URID_Map* map = nullptr;
    const LV2UI_Resize* resize = nullptr; // may be null
    const LV2UI_Touch* touch = nullptr;   // may be null
};

class Lv2Ui {
public:
    // How long the feed may stay away before the editor counts the audio as idle: the host may
    // stop calling run without saying so.
    static constexpr std::uint64_t kFeedSilenceMs = 250;

    explicit Lv2Ui(const UiHostLink& link);
    ~Lv2Ui();
    Lv2Ui(const Lv2Ui&) = delete;
    Lv2Ui& operator=(const Lv2Ui&) = delete;

    // Opens the editor in the host's parent window; false when the window cannot be made. The
    // first idle call tells the plug-in the editor is there.
    bool open(void* parent);
    // The editor's X window, as the host's widget.
    void* widget() const { return editor_.handle(); }

    // [ui-thread] The host's port events: a control port's value, or a message on the feed port.
    void portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format,
                   const void* buffer);
    // [ui-thread] The host's idle call: the editor's pump. False once the editor's window is gone
    // (its parent destroyed), which tells the host the UI has closed.
    bool idle();

    // What EditorHost asks (lv2_ui/editor_host_lv2.cpp).
    float parameter(int index) const;
    const ParamValues& parameters() const { return params_; }
    float parameterDefault(int index) const;
    void touch(int index, bool grabbed);
    void setEdit(int index, float value);
    void announceParameters();
    int programCount() const { return static_cast<int>(factory_.size()); }
    int currentProgram() const { return program_; }
    std::string programName(int index) const;
    void setProgram(int index);
    const AnalysisFeed& analysis() const { return feed_; }
    bool audioIdle() const;
    void requestDive();
    bool shieldTripped() const { return status_.shieldTripped; }
    void resetEngine();
    void storeSession();
    bool sessionAvailable() const { return sessionAvailable_; }
    bool recoverSession();
    float sampleRate() const { return status_.sampleRateHz; }
    EditorSize editorSize() const { return size_; }
    void requestEditorSize(int width, int height);
    TavrenUpdateShield::TavrenUpdateClient& updateClient() { return updateClient_; }

private:
    // Writes the control port with the port value and keeps the normalised value it stands for.
    void writePort(int index, float portValue);
    void send(const EditorMessage& message);
    void readFeedPort(std::uint32_t size, const void* buffer);

    UiHostLink link_;
    MessageUrids urids_;
    std::vector<ProgramRecord> factory_;
    std::vector<std::string> names_;
    ParamValues params_{};
    int program_ = 0;
    AnalysisFeed feed_;
    FeedStatus status_;
    std::uint64_t lastFeedMs_ = 0;
    bool announced_ = false; // the plug-in was told that this editor opened
    bool sessionAvailable_ = false;
    EditorSize size_{EditorWindow::kLayoutWidth, EditorWindow::kLayoutHeight};
    TavrenUpdateShield::TavrenUpdateClient updateClient_;
    EditorHost::Binding binding_{*this};
    EditorHost host_{binding_};
    EditorWindow editor_{host_};
};

} // namespace tavren::lv2
