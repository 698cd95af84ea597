/*
 * Plays the host between an LV2 plug-in and its UI, so that tests can drive the pair and record
 * what passes. The constructor loads both libraries, instantiates the plug-in and connects its
 * ports to buffers the object owns; openUi then adds the UI. The shared state is controls_: UI
 * writes and setControl change it, and the plug-in reads it in the next run through the connected
 * pointers. Messages wait in pendingMessages_ until run puts them into the event sequence, and
 * after the plug-in has run, the events on its feed port go back to the UI.
 */
#include "tests/lv2/lv2_ui_host.h"

#include "dsp/params.h"
#include "lv2_shell/uris.h"
#include "platform/library.h"
#include "plugin/programs.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tavren::test {

namespace {

// Sizes in bytes, which the constructor divides by 8 because the buffers hold 64-bit words: 1024
// words for the events, 8192 for the feed.
constexpr std::size_t kEventBytes = 8192;
constexpr std::size_t kFeedBytes = 65536;

template <class T>
T symbol(void* library, const char* name) {
    return reinterpret_cast<T>(platform::findSymbol(library, name));
}

} // namespace

Lv2UiHost::Lv2UiHost(const std::string& pluginPath, const std::string& uiPath)
    : events_(kEventBytes / 8), feed_(kFeedBytes / 8) {
    // The audio buffers get their full size before connect_port takes their addresses and are not
    // resized later, since the plug-in uses the same pointers in each run.
    for (auto& buffer : in_)
        buffer.assign(kFrames, 0.0f);
    for (auto& buffer : out_)
        buffer.assign(kFrames, 0.0f);
    pluginLibrary_ = platform::openLibrary(pluginPath);
    uiLibrary_ = platform::openLibrary(uiPath);
    // Returning here leaves instance_ and ui_ null, so run does nothing, openUi answers false and
    // the destructor skips the plug-in.
    if (pluginLibrary_ == nullptr || uiLibrary_ == nullptr) {
        error_ = platform::libraryError();
        return;
    }
    const auto pluginEntry =
        symbol<const LV2_Descriptor* (*)(std::uint32_t)>(pluginLibrary_, "lv2_descriptor");
    const auto uiEntry =
        symbol<const LV2UI_Descriptor* (*)(std::uint32_t)>(uiLibrary_, "lv2ui_descriptor");
    if (pluginEntry == nullptr || uiEntry == nullptr) {
        error_ = "an entry point is missing";
        return;
    }
    plugin_ = pluginEntry(0);
    ui_ = uiEntry(0);
    const LV2_Feature mapFeature{LV2_URID__map, &map.feature};
    const LV2_Feature* features[] = {&mapFeature, nullptr};
    instance_ = plugin_->instantiate(plugin_, kSampleRate, ".", features);
    if (instance_ == nullptr) {
        error_ = "the plug-in refused to instantiate";
        return;
    }
    const std::vector<ProgramRecord> programs = buildFactoryPrograms();
    for (int i = 0; i < kParamCount; ++i) {
        // The port is the array element itself, so a later change to controls_ needs no call to
        // the plug-in. A default without a port value becomes 0.
        auto& port = controls_[static_cast<std::size_t>(i)];
        port = lv2::normalisedToPort(i, programDefault(programs, i)).value_or(0.0f);
        plugin_->connect_port(instance_, static_cast<std::uint32_t>(i), &port);
    }
    for (std::uint32_t ch = 0; ch < 2; ++ch) {
        plugin_->connect_port(instance_, lv2::kAudioInLeft + ch, in_[ch].data());
        plugin_->connect_port(instance_, lv2::kAudioOutLeft + ch, out_[ch].data());
    }
    plugin_->connect_port(instance_, lv2::kEventsIn, events_.data());
    plugin_->connect_port(instance_, lv2::kEditorFeedOut, feed_.data());
    plugin_->activate(instance_);
}

Lv2UiHost::~Lv2UiHost() {
    // The UI goes first, then the instance, then the libraries, because each cleanup runs code
    // that must still be loaded.
    closeUi();
    if (instance_ != nullptr) {
        plugin_->deactivate(instance_);
        plugin_->cleanup(instance_);
    }
    // Both libraries stay mapped (they are linked so); closing them is what a host does.
    if (uiLibrary_ != nullptr) platform::closeLibrary(uiLibrary_);
    if (pluginLibrary_ != nullptr) platform::closeLibrary(pluginLibrary_);
}

bool Lv2UiHost::openUi(void* parent) {
    // A second open is refused while a UI exists, as it would overwrite the handle closeUi needs.
    if (ui_ == nullptr || uiHandle_ != nullptr) return false;
    // Both callback structs are members because the UI calls them after this method has returned.
    // They are filled before instantiate, so a size requested during it is recorded too.
    resize_.handle = this;
    resize_.ui_resize = [](LV2UI_Feature_Handle handle, int width, int height) {
        auto& self = *static_cast<Lv2UiHost*>(handle);
        self.sizeRequests.push_back(width);
        self.sizeRequests.push_back(height);
        return 0;
    };
    touch_.handle = this;
    touch_.touch = [](LV2UI_Feature_Handle handle, std::uint32_t port, bool grabbed) {
        static_cast<Lv2UiHost*>(handle)->touches.push_back({port, grabbed});
    };
    const LV2_Feature parentFeature{LV2_UI__parent, parent};
    const LV2_Feature mapFeature{LV2_URID__map, &map.feature};
    const LV2_Feature resizeFeature{LV2_UI__resize, &resize_};
    const LV2_Feature touchFeature{LV2_UI__touch, &touch_};
    const LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
    const LV2_Feature* features[] = {&parentFeature, &mapFeature,  &resizeFeature,
                                     &touchFeature,  &idleFeature, nullptr};
    LV2UI_Widget widget = nullptr;
    uiHandle_ = ui_->instantiate(ui_, lv2::kPluginUri, ".", &Lv2UiHost::writeFromUi, this, &widget,
                                 features);
    if (uiHandle_ == nullptr) return false;
    uiIdle_ = static_cast<const LV2UI_Idle_Interface*>(ui_->extension_data(LV2_UI__idleInterface));
    // What a host does first: every control port's value, as the UI has not seen any.
    for (int i = 0; i < kParamCount; ++i)
        ui_->port_event(uiHandle_, static_cast<std::uint32_t>(i), sizeof(float), 0,
                        &controls_[static_cast<std::size_t>(i)]);
    // A false answer here leaves the UI handle in place; closeUi or the destructor still cleans it
    // up.
    return widget != nullptr && uiIdle_ != nullptr;
}

void Lv2UiHost::closeUi() {
    if (uiHandle_ == nullptr) return;
    ui_->cleanup(uiHandle_);
    uiHandle_ = nullptr;
    uiIdle_ = nullptr;
}

int Lv2UiHost::idle() {
    // Without an open UI the answer is 1, the non-zero value that tells a host the UI has closed.
    return uiIdle_ != nullptr ? uiIdle_->idle(uiHandle_) : 1;
}

// The controller is the this pointer openUi passed to instantiate. Format 0 is a plain float for a
// control port, and event transfer is a whole atom for the event port; a write that fits neither
// is dropped.
void Lv2UiHost::writeFromUi(LV2UI_Controller controller, std::uint32_t port, std::uint32_t size,
                            std::uint32_t format, const void* buffer) {
    auto& self = *static_cast<Lv2UiHost*>(controller);
    if (format == 0 && port < static_cast<std::uint32_t>(kParamCount) && size == sizeof(float)) {
        float value = 0;
        std::memcpy(&value, buffer, sizeof(value));
        self.controls_[port] = value;
        self.writes.push_back({port, value});
        return;
    }
    if (format == self.map.id(LV2_ATOM__eventTransfer) && port == lv2::kEventsIn) {
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        // Copied, because the message is used in the next run, long after the UI's buffer may be
        // gone.
        self.pendingMessages_.emplace_back(bytes, bytes + size);
    }
}

void Lv2UiHost::run(float level) {
    if (instance_ == nullptr) return;
    // phase_ carries on between runs so that blocks join up; the wrap at 100000 keeps the float
    // argument precise. At 48000 Hz, 0.031 radians a frame is about 237 Hz. A level of 0.6 peaks
    // at 0.6 on the left and 0.3 on the right.
    for (std::uint32_t i = 0; i < kFrames; ++i, ++phase_) {
        const float v = level * std::sin(0.031f * static_cast<float>(phase_ % 100000));
        in_[0][i] = v;
        in_[1][i] = 0.5f * v;
    }
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &map.feature);
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(events_.data()), kEventBytes);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
    for (const std::vector<std::uint8_t>& message : pendingMessages_) {
        // Queued messages keep their order and all land on frame 0. The forge pads each one to 8
        // bytes, so the next event starts aligned.
        lv2_atom_forge_frame_time(&forge, 0);
        lv2_atom_forge_write(&forge, message.data(), static_cast<std::uint32_t>(message.size()));
    }
    lv2_atom_forge_pop(&forge, &sequence);
    pendingMessages_.clear();

    auto* feed = reinterpret_cast<LV2_Atom_Sequence*>(feed_.data());
    // Before a run, the size of an output atom port tells the plug-in how much room it has; the
    // minimum keeps feedCapacity from promising more than the buffer holds. Type 0 clears the
    // previous run's header, so a sequence type afterwards was written by this run.
    feed->atom.size = std::min<std::uint32_t>(feedCapacity, kFeedBytes);
    feed->atom.type = 0;
    plugin_->run(instance_, kFrames);
    feedSequenceSize = feed->atom.size;
    feedSequenceType = feed->atom.type;
    lastFeed.clear();
    if (feed->atom.type != map.id(LV2_ATOM__Sequence)) return;
    LV2_ATOM_SEQUENCE_FOREACH(feed, event) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&event->body);
        // An atom's size leaves out its 8-byte header: a body of 20 bytes is copied as 28.
        lastFeed.emplace_back(bytes, bytes + sizeof(LV2_Atom) + event->body.size);
        if (uiHandle_ == nullptr) continue;
        ui_->port_event(uiHandle_, lv2::kEditorFeedOut,
                        static_cast<std::uint32_t>(sizeof(LV2_Atom) + event->body.size),
                        map.id(LV2_ATOM__eventTransfer), &event->body);
        ++feedsDelivered;
    }
}

void Lv2UiHost::sendAsEditor(const lv2::EditorMessage& message) {
    // Room for 128 bytes. If the writer reports failure nothing is queued; otherwise the message
    // joins the same queue as the UI's own and needs no open UI.
    std::array<std::uint64_t, 16> buffer{};
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &map.feature);
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(buffer.data()),
                              sizeof(buffer));
    if (!lv2::writeEditorMessage(forge, lv2::mapMessageUrids(map.feature), message)) return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
    const auto* atom = reinterpret_cast<const LV2_Atom*>(buffer.data());
    pendingMessages_.emplace_back(bytes, bytes + sizeof(LV2_Atom) + atom->size);
}

void Lv2UiHost::setControl(int index, float portValue) {
    // The plug-in sees the value in its next run, the UI at once. Nothing is added to writes, so
    // tests can tell the host's changes from the UI's.
    controls_[static_cast<std::size_t>(index)] = portValue;
    if (uiHandle_ != nullptr)
        ui_->port_event(uiHandle_, static_cast<std::uint32_t>(index), sizeof(float), 0,
                        &controls_[static_cast<std::size_t>(index)]);
}

void Lv2UiHost::portEventAsGiven(std::uint32_t port, std::uint32_t size, std::uint32_t format,
                                 const void* buffer) {
    if (uiHandle_ != nullptr) ui_->port_event(uiHandle_, port, size, format, buffer);
}

int Lv2UiHost::savedProgram() {
    const auto* state =
        static_cast<const LV2_State_Interface*>(plugin_->extension_data(LV2_STATE__interface));
    if (state == nullptr) return -1;
    struct Saved {
        LV2_URID key;
        // Stays -1 unless the plug-in stores a four-byte value under the program key. Other keys
        // are passed over with success, so that saving goes on.
        int program = -1;
    } saved{map.id(lv2::kStateProgramUri)};
    state->save(
        instance_,
        [](LV2_State_Handle handle, std::uint32_t key, const void* value, std::size_t size,
           std::uint32_t, std::uint32_t) -> LV2_State_Status {
            auto& s = *static_cast<Saved*>(handle);
            if (key == s.key && size == sizeof(std::int32_t)) {
                std::int32_t program = 0;
                std::memcpy(&program, value, sizeof(program));
                s.program = program;
            }
            return LV2_STATE_SUCCESS;
        },
        &saved, 0, nullptr);
    return saved.program;
}

} // namespace tavren::test
