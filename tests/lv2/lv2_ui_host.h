// A small LV2 host for the editor UI's tests: the plug-in loaded through lv2_descriptor and its UI
// through lv2ui_descriptor, connected as a host connects them. The UI's port writes go into the
// plug-in's control ports, its messages onto the plug-in's event port for the next run; what
// the plug-in sends on its feed port goes to the UI's port_event after each run. Nothing else
// passes between them.
#pragma once

#include "lv2_shell/port_units.h"
#include "lv2_shell/ui_messages.h"
#include "tests/lv2/urid_map.h"

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tavren::test {

class Lv2UiHost {
public:
    static constexpr double kSampleRate = 48000.0;
    static constexpr std::uint32_t kFrames = 256;

    struct PortWrite {
        std::uint32_t port;
        float value;
    };
    struct Touch {
        std::uint32_t port;
        bool grabbed;
    };

    // Loads and instantiates the plug-in; the UI waits for openUi.
    Lv2UiHost(const std::string& pluginPath, const std::string& uiPath);
    ~Lv2UiHost();
    Lv2UiHost(const Lv2UiHost&) = delete;
    Lv2UiHost& operator=(const Lv2UiHost&) = delete;

    // Empty when both libraries loaded and the plug-in was made, else why not.
    const std::string& error() const { return error_; }

    // Opens the UI in the parent X window; false when instantiate refused.
    bool openUi(void* parent);
    void closeUi();
    // The host's idle call of the UI; its answer (0: keep running).
    int idle();

    // One run of kFrames: a sine of the level on both inputs (0: silence), the UI's messages
    // on the event port, then the feed handed to the UI.
    void run(float level);
    // The host changes a control port itself (automation, a generic slider) and tells the UI.
    void setControl(int index, float portValue);
    float control(int index) const { return controls_[static_cast<std::size_t>(index)]; }

    // A port event exactly as given, as a careless host might send it.
    void portEventAsGiven(std::uint32_t port, std::uint32_t size, std::uint32_t format,
                          const void* buffer);

    // The program number the plug-in's state saves.
    int savedProgram();

    // A request as the editor sends it, for the next run.
    void sendAsEditor(const lv2::EditorMessage& message);
    // The events of the feed port's sequence after the last run, each a whole atom; and how many
    // bytes the host offers that port before each run.
    std::vector<std::vector<std::uint8_t>> lastFeed;
    std::uint32_t feedCapacity = 65536;
    // The feed port's atom header after the last run.
    std::uint32_t feedSequenceSize = 0;
    std::uint32_t feedSequenceType = 0;

    std::vector<PortWrite> writes;
    std::vector<Touch> touches;
    std::vector<int> sizeRequests; // width, height, width, ...
    int feedsDelivered = 0;
    UridMap map;

private:
    static void writeFromUi(LV2UI_Controller controller, std::uint32_t port, std::uint32_t size,
                            std::uint32_t format, const void* buffer);

    std::string error_;
    void* pluginLibrary_ = nullptr;
    void* uiLibrary_ = nullptr;
    const LV2_Descriptor* plugin_ = nullptr;
    LV2_Handle instance_ = nullptr;
    const LV2UI_Descriptor* ui_ = nullptr;
    LV2UI_Handle uiHandle_ = nullptr;
    const LV2UI_Idle_Interface* uiIdle_ = nullptr;
    LV2UI_Resize resize_{};
    LV2UI_Touch touch_{};

    std::array<float, kParamCount> controls_{};
    std::array<std::vector<float>, 2> in_;
    std::array<std::vector<float>, 2> out_;
    // 64-bit words, so that the sequences are aligned as LV2 asks.
    std::vector<std::uint64_t> events_;
    std::vector<std::uint64_t> feed_;
    std::vector<std::vector<std::uint8_t>> pendingMessages_;
    std::uint64_t phase_ = 0;
};

} // namespace tavren::test
