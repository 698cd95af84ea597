#include "plugin/plugin_instance.h"

#include "dsp/denormal_scope.h"
#include "plugin/effect_record.h"
#include "plugin/host_requests.h"
#include "plugin/parameter_table.h"
#include "plugin/state_chunk.h"
#include "shield/crash_vault.h"
#include "shield/fault_hook.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tavren {

namespace {

constexpr float kSilenceLevel = 0.000001f;
constexpr float kDiveAtRest = 0.0001f;

// Copies the host's input to its outputs untouched, or silence without input.
void passThrough(float** inputs, float** outputs, std::int32_t frames) {
    float* out0 = outputs[0];
    float* out1 = outputs[1] != nullptr ? outputs[1] : out0;
    const auto bytes = static_cast<std::size_t>(frames) * sizeof(float);
    if (inputs != nullptr && inputs[0] != nullptr) {
        const float* in1 = inputs[1] != nullptr ? inputs[1] : inputs[0];
        if (inputs[0] != out0) std::memmove(out0, inputs[0], bytes);
        if (out1 != nullptr && in1 != nullptr && out1 != in1 && out1 != out0)
            std::memmove(out1, in1, bytes);
        return;
    }
    std::memset(out0, 0, bytes);
    if (out1 != out0) std::memset(out1, 0, bytes);
}

} // namespace

PluginInstance::PluginInstance(vst::HostCallback host)
    : hostCallback(host), engine(), editor(*this), updateClient() {
    // The members above are built in the order the constructor needs; what follows is the
    // rest of construction, one step after the other.
    effect = newEffectRecord(this);
    programs = buildFactoryPrograms();
    effect->numPrograms = programCount();
    setProgram(0);
    // No audio thread runs yet: the engine takes its first rate directly.
    engine.setSampleRate(static_cast<double>(requestedRate_.load(std::memory_order_relaxed)));
    silentBlockCount.store(0, std::memory_order_relaxed);
    idle.store(true, std::memory_order_relaxed);
    updateClient.loadIdentity();
    pluginName = "TavrenGrind";
    pluginVersion = "1.0.0";
    sessionAvailable = shield::sessionFileAvailable(shield::vaultSessionPath(pluginName));
}

PluginInstance::~PluginInstance() {
    editor.close();
}

void PluginInstance::setParameter(std::int32_t index, float value) {
    if (index < 0 || index >= kParamCount) return;
    params[static_cast<std::size_t>(index)].store(sanitizeParam(value), std::memory_order_relaxed);
}

float PluginInstance::getParameter(std::int32_t index) const {
    if (index < 0 || index >= kParamCount) return 0.0f;
    return loadParam(params, index);
}

void PluginInstance::setParameterFromEditor(int index, float value) {
    if (index < 0 || index >= kParamCount) return;
    const float stored = sanitizeParam(value);
    params[static_cast<std::size_t>(index)].store(stored, std::memory_order_relaxed);
    requestAutomate(hostCallback, effect, index, stored);
}

bool PluginInstance::setParameterFromText(int index, float v) {
    const std::optional<float> normalised = typedToNormalised(index, v);
    if (!normalised) return false;
    setParameterFromEditor(index, *normalised);
    storeSession();
    return true;
}

float PluginInstance::parameterDefault(int index) const {
    if (programs.empty()) return 0.5f;
    const int clamped = index < 0 ? 0 : (index >= kParamCount ? kParamCount - 1 : index);
    return programs.front().values[static_cast<std::size_t>(clamped)];
}

bool PluginInstance::applyEntryResult(void* editorHandle, EntryResult code) {
    if (code == entryIgnored) return false;
    if (code == entryCommit) {
        ValueEntry& entry = editor.valueEntry;
        const std::string& text = entry.text;
        if (!text.empty() && text != "-" && text != "+" && text != ".") {
            // The text holds only digits, one leading sign and one point, so a locale-free
            // parse is exact; from_chars takes no '+', so a plus sign is skipped first.
            const char* first = text.data();
            const char* last = text.data() + text.size();
            if (*first == '+') ++first;
            float value = 0.0f;
            const auto parsed = std::from_chars(first, last, value);
            if (parsed.ec == std::errc() && parsed.ptr != first && std::isfinite(value))
                setParameterFromText(entry.paramIndex, value);
        }
        entry.clearText();
    }
    if (editorHandle != nullptr && editorHandle == editor.handle()) editor.refresh();
    return true;
}

void PluginInstance::setProgram(int index) {
    if (index < 0 || index >= programCount()) return;
    const StateGuard guard(stateLock);
    currentProgram.store(index, std::memory_order_relaxed);
    const ProgramRecord& program = programs[static_cast<std::size_t>(index)];
    for (int i = 0; i < kParamCount; ++i)
        params[static_cast<std::size_t>(i)].store(
            sanitizeParam(program.values[static_cast<std::size_t>(i)]), std::memory_order_relaxed);
}

std::string PluginInstance::buildChunk() const {
    const StateGuard guard(stateLock);
    return tavren::buildChunk(currentProgram.load(std::memory_order_relaxed), params);
}

bool PluginInstance::applyChunk(const char* bytes, std::size_t count) {
    const StateGuard guard(stateLock);
    int program = currentProgram.load(std::memory_order_relaxed);
    const bool applied = tavren::applyChunk(bytes, count, programCount(), program, params);
    currentProgram.store(program, std::memory_order_relaxed);
    return applied;
}

std::string PluginInstance::programName(int index) const {
    if (index < 0 || index >= programCount()) return {};
    const StateGuard guard(stateLock);
    return programs[static_cast<std::size_t>(index)].name;
}

void PluginInstance::renameCurrentProgram(const char* text) {
    const StateGuard guard(stateLock);
    const int index = currentProgram.load(std::memory_order_relaxed);
    if (index >= 0 && index < programCount())
        programs[static_cast<std::size_t>(index)].rename(text);
}

const std::string& PluginInstance::chunkForThisThread() {
    const StateGuard guard(stateLock);
    std::string& copy = chunkCopies_[std::this_thread::get_id()];
    copy = tavren::buildChunk(currentProgram.load(std::memory_order_relaxed), params);
    return copy;
}

void PluginInstance::storeSession() {
    const std::string text = buildChunk();
    if (!text.empty() && shield::writeSession("TavrenGrind", text)) sessionAvailable = true;
}

void PluginInstance::setSampleRate(float rate) {
    const float accepted = (rate >= 8000.0f && rate <= 384000.0f) ? rate : 44100.0f;
    sampleRate.store(accepted, std::memory_order_relaxed);
    requestedRate_.store(accepted, std::memory_order_relaxed);
    requestReset();
    silentBlockCount.store(0, std::memory_order_relaxed);
    idle.store(true, std::memory_order_relaxed);
}

void PluginInstance::requestReset() {
    engineRequests_.fetch_add(1, std::memory_order_release);
}

// Hosts should suspend processing before changing the rate or resetting, but many send either
// from another thread while a block runs; the engine only ever sees them between blocks.
void PluginInstance::applyEngineRequests() noexcept {
    const std::uint32_t requests = engineRequests_.load(std::memory_order_acquire);
    if (requests == engineRequestsApplied_) return;
    engineRequestsApplied_ = requests;
    const auto rate = static_cast<double>(requestedRate_.load(std::memory_order_relaxed));
    if (rate != engine.sampleRate)
        engine.setSampleRate(rate);
    else
        engine.reset();
}

void PluginInstance::refreshEditor() {
    if (editor.isOpen()) editor.refresh();
}

void PluginInstance::processReplacing(float** inputs, float** outputs, std::int32_t frames) {
    if (outputs == nullptr || outputs[0] == nullptr || frames < 1) return;
    const DenormalScope flushDenormals;
    applyEngineRequests();
    if (shieldBypass.load(std::memory_order_relaxed)) {
        passThrough(inputs, outputs, frames);
        return;
    }
    const double tempo = requestTempo(hostCallback, effect);
    TAVREN_FAULT_POINT(Engine);
    engine.processBlock(inputs, outputs, frames, params, tempo, loadParam(params, Bypass) >= 0.5f);
    updateIdle();
}

void PluginInstance::updateIdle() {
    const AnalysisFeed& feed = engine.analysis;
    const auto peak = [](const std::atomic<float>& a, const std::atomic<float>& b) {
        return std::fmax(a.load(std::memory_order_relaxed), b.load(std::memory_order_relaxed));
    };
    const bool silent = peak(feed.peakInL, feed.peakInR) < kSilenceLevel &&
                        peak(feed.peakOutL, feed.peakOutR) < kSilenceLevel &&
                        feed.diveDepthShown.load(std::memory_order_relaxed) < kDiveAtRest;
    if (silent) {
        const std::int32_t count = silentBlockCount.load(std::memory_order_relaxed) + 1;
        silentBlockCount.store(count, std::memory_order_relaxed);
        if (count >= kSilentBlocksBeforeIdle) idle.store(true, std::memory_order_relaxed);
    } else {
        silentBlockCount.store(0, std::memory_order_relaxed);
        idle.store(false, std::memory_order_relaxed);
    }
}

} // namespace tavren
