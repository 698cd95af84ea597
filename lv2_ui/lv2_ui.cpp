#include "lv2_ui/lv2_ui.h"

#include "lv2_shell/port_units.h"
#include "platform/clock.h"
#include "plugin/state_chunk.h"
#include "product/product_names.h"
#include "shield/crash_vault.h"

#include <lv2/atom/atom.h>

#include <array>

namespace tavren::lv2 {

namespace {

// Room for the largest request (a chosen program) with its atom header.
constexpr std::size_t kMessageBytes = 64;

} // namespace

Lv2Ui::Lv2Ui(const UiHostLink& link) : link_(link), factory_(buildFactoryPrograms()) {
    urids_ = mapMessageUrids(*link_.map);
    for (const ProgramRecord& program : factory_)
        names_.push_back(program.name);
    // Until the host's first port events arrive, the editor shows what a new instance holds.
    for (int i = 0; i < kParamCount; ++i)
        params_[static_cast<std::size_t>(i)].store(programDefault(factory_, i),
                                                   std::memory_order_relaxed);
    updateClient_.loadIdentity();
    sessionAvailable_ = shield::sessionFileAvailable(shield::vaultSessionPath(product::kName));
}

Lv2Ui::~Lv2Ui() {
    editor_.close();
}

bool Lv2Ui::open(void* parent) {
    if (!editor_.open(parent)) return false;
    // The host sizes its frame after the widget.
    if (link_.resize != nullptr && link_.resize->ui_resize != nullptr)
        link_.resize->ui_resize(link_.resize->handle, size_.width, size_.height);
    return true;
}

void Lv2Ui::portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format,
                      const void* buffer) {
    if (buffer == nullptr) return;
    if (port < static_cast<std::uint32_t>(kParamCount) && format == 0 && size == sizeof(float)) {
        const int index = static_cast<int>(port);
        const float normalised = portToNormalised(index, *static_cast<const float*>(buffer));
        auto& stored = params_[static_cast<std::size_t>(index)];
        if (stored.load(std::memory_order_relaxed) == normalised) return;
        stored.store(normalised, std::memory_order_relaxed);
        editor_.refresh();
        return;
    }
    if (port == kEditorFeedOut && format == urids_.eventTransfer) readFeedPort(size, buffer);
}

void Lv2Ui::readFeedPort(std::uint32_t size, const void* buffer) {
    const bool tripped = status_.shieldTripped;
    const int program = status_.program;
    PluginMessage message =
        readPluginMessage({static_cast<const std::uint8_t*>(buffer), size}, urids_, feed_, status_);
    if (message.feed) {
        lastFeedMs_ = platform::tickMilliseconds();
        // Only a change on the plug-in's side (a restored state) moves the program: a feed sent
        // before the editor's own choice arrived there still names the one before.
        if (status_.program != program && status_.program >= 0 && status_.program < programCount())
            program_ = status_.program;
        // The shield's panel and the program button show what the plug-in holds now.
        if (status_.shieldTripped != tripped || status_.program != program) editor_.refresh();
    }
    if (!message.names.empty()) {
        for (std::size_t i = 0; i < message.names.size() && i < names_.size(); ++i)
            names_[i] = std::move(message.names[i]);
        editor_.refresh();
    }
}

bool Lv2Ui::idle() {
    // Asked once the host has the UI in hand, not from inside instantiate: the plug-in then
    // sends the program names and a feed at once.
    if (!announced_) {
        announced_ = true;
        send({EditorRequest::EditorOpened, 0});
    }
    editor_.idle();
    return editor_.isOpen();
}

float Lv2Ui::parameter(int index) const {
    if (index < 0 || index >= kParamCount) return 0.0f;
    return loadParam(params_, index);
}

float Lv2Ui::parameterDefault(int index) const {
    return programDefault(factory_, index);
}

void Lv2Ui::touch(int index, bool grabbed) {
    if (index < 0 || index >= kParamCount || link_.touch == nullptr ||
        link_.touch->touch == nullptr)
        return;
    link_.touch->touch(link_.touch->handle, static_cast<std::uint32_t>(index), grabbed);
}

void Lv2Ui::writePort(int index, float portValue) {
    // The value the plug-in will run on is the port value's, exactly as it converts it.
    params_[static_cast<std::size_t>(index)].store(portToNormalised(index, portValue),
                                                   std::memory_order_relaxed);
    if (link_.write != nullptr)
        link_.write(link_.controller, static_cast<std::uint32_t>(index), sizeof(float), 0,
                    &portValue);
}

void Lv2Ui::setEdit(int index, float value) {
    if (index < 0 || index >= kParamCount) return;
    writePort(index, portValueNear(index, sanitizeParam(value)));
}

void Lv2Ui::announceParameters() {
    for (int i = 0; i < kParamCount; ++i) {
        const float value = loadParam(params_, i);
        writePort(i, normalisedToPort(i, value).value_or(portValueNear(i, value)));
    }
}

std::string Lv2Ui::programName(int index) const {
    if (index < 0 || index >= static_cast<int>(names_.size())) return {};
    return names_[static_cast<std::size_t>(index)];
}

void Lv2Ui::setProgram(int index) {
    if (index < 0 || index >= programCount()) return;
    const ProgramRecord& program = factory_[static_cast<std::size_t>(index)];
    // Every factory value has its exact port value: the bundle is not built otherwise.
    for (int i = 0; i < kParamCount; ++i) {
        const float value = sanitizeParam(program.values[static_cast<std::size_t>(i)]);
        writePort(i, normalisedToPort(i, value).value_or(portValueNear(i, value)));
    }
    program_ = index;
    send({EditorRequest::ChooseProgram, index});
}

bool Lv2Ui::audioIdle() const {
    // A host that stops calling run sends no feed either: the last one's word does not hold.
    return status_.audioIdle || platform::tickMilliseconds() - lastFeedMs_ > kFeedSilenceMs;
}

void Lv2Ui::requestDive() {
    send({EditorRequest::SlamDive, 0});
}

void Lv2Ui::resetEngine() {
    // The panel goes at once; the next feed says whether the engine runs again.
    status_.shieldTripped = false;
    send({EditorRequest::ResetEngine, 0});
}

void Lv2Ui::storeSession() {
    const std::string text = buildChunk(program_, params_);
    if (!text.empty() && shield::writeSession(product::kName, text)) sessionAvailable_ = true;
}

bool Lv2Ui::recoverSession() {
    const std::string session = shield::readSession(product::kName);
    if (session.empty()) return false;
    ParamValues values;
    for (int i = 0; i < kParamCount; ++i)
        values[static_cast<std::size_t>(i)].store(loadParam(params_, i), std::memory_order_relaxed);
    int program = program_;
    if (!applyChunk(session.data(), session.size(), programCount(), program, values)) return false;
    // The plug-in gets the kept state as the host would give it: its values through the ports,
    // the program number as the editor's choice, without loading that program's values.
    for (int i = 0; i < kParamCount; ++i) {
        const float value = loadParam(values, i);
        writePort(i, normalisedToPort(i, value).value_or(portValueNear(i, value)));
    }
    program_ = program;
    send({EditorRequest::ChooseProgram, program});
    return true;
}

void Lv2Ui::requestEditorSize(int width, int height) {
    size_ = {width, height};
    if (link_.resize != nullptr && link_.resize->ui_resize != nullptr)
        link_.resize->ui_resize(link_.resize->handle, width, height);
}

void Lv2Ui::send(const EditorMessage& message) {
    if (link_.write == nullptr) return;
    alignas(LV2_Atom) std::array<std::uint8_t, kMessageBytes> buffer{};
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, const_cast<LV2_URID_Map*>(link_.map));
    lv2_atom_forge_set_buffer(&forge, buffer.data(), buffer.size());
    if (!writeEditorMessage(forge, urids_, message)) return;
    const auto* atom = reinterpret_cast<const LV2_Atom*>(buffer.data());
    link_.write(link_.controller, kEventsIn,
                static_cast<std::uint32_t>(sizeof(LV2_Atom) + atom->size), urids_.eventTransfer,
                atom);
}

} // namespace tavren::lv2
