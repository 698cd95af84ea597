/*
 * Joins a host's calls, the editor and the audio engine around one set of atomic parameter values.
 * Parameter calls and program loads store into params, and process() hands params to the engine
 * with each block it runs. Calls that touch the current program, a program name or a state chunk
 * take stateLock; process() does not. A new sample rate or a reset travels as a counted request
 * that the next block picks up before it makes sound. After each engine block the measured peaks
 * decide whether the editor may rest.
 */
#include "plugin/plugin_instance.h"

#include "dsp/denormal_scope.h"
#include "plugin/parameter_table.h"
#include "plugin/pass_through.h"
#include "plugin/state_chunk.h"
#include "product/host_limits.h"
#include "product/product_names.h"
#include "shield/crash_vault.h"
#include "shield/fault_hook.h"

#include <cmath>

namespace tavren {

namespace {

// A linear peak, not decibels: 0.000001 is 120 dB below a full scale of 1.0.
constexpr float kSilenceLevel = 0.000001f;
constexpr float kDiveAtRest = 0.0001f;

} // namespace

// The declaration order in the class matters: editorHost_ is built from editorBinding_ and editor_
// from editorHost_, so moving one above its source would hand it an object not yet built.
PluginInstance::PluginInstance(const HostLink& host) : host_(host) {
    // The members above are built in the order the constructor needs; what follows is the
    // rest of construction, one step after the other.
    programs = buildFactoryPrograms();
    // Needs programs filled first: setProgram checks against programCount(), and with an empty
    // list it would return and leave the parameters at zero.
    setProgram(0);
    // No audio thread runs yet: the engine takes its first rate directly.
    engine_.setSampleRate(static_cast<double>(requestedRate_.load(std::memory_order_relaxed)));
    activity_.silentBlockCount.store(0, std::memory_order_relaxed);
    activity_.idle.store(true, std::memory_order_relaxed);
    updateClient_.loadIdentity();
    // Asked once, here. Later a successful storeSession turns it true, and nothing turns it back.
    sessionAvailable_ = shield::sessionFileAvailable(shield::vaultSessionPath(product::kName));
}

PluginInstance::~PluginInstance() {
    // Closed while every member still exists. Left to member destruction, updateClient_, declared
    // after editor_, would be gone before the window.
    editor_.close();
}

void PluginInstance::setParameter(std::int32_t index, float value) {
    if (index < 0 || index >= kParamCount) return;
    // The host is not called back, since the value came from it; setParameterFromEditor is the
    // path that notifies.
    params[static_cast<std::size_t>(index)].store(sanitizeParam(value), std::memory_order_relaxed);
}

float PluginInstance::getParameter(std::int32_t index) const {
    if (index < 0 || index >= kParamCount) return 0.0f;
    return loadParam(params, index);
}

void PluginInstance::beginEdit(int index) {
    if (host_.beginEdit != nullptr) host_.beginEdit(host_.context, index);
}

void PluginInstance::setParameterFromEditor(int index, float value) {
    if (index < 0 || index >= kParamCount) return;
    const float stored = sanitizeParam(value);
    params[static_cast<std::size_t>(index)].store(stored, std::memory_order_relaxed);
    // The host gets the sanitised value, so it records the same number the engine plays.
    if (host_.automate != nullptr) host_.automate(host_.context, index, stored);
}

void PluginInstance::endEdit(int index) {
    if (host_.endEdit != nullptr) host_.endEdit(host_.context, index);
    storeSession();
}

bool PluginInstance::setTypedValue(int index, float valueInDisplayUnits) {
    const std::optional<float> normalised = typedToNormalised(index, valueInDisplayUnits);
    // Nothing is stored or announced for a refused value.
    if (!normalised) return false;
    setParameterFromEditor(index, *normalised);
    // Saved here because this path does not pass through endEdit, which saves after a gesture.
    storeSession();
    return true;
}

float PluginInstance::parameterDefault(int index) const {
    // No lock needed: after construction only the programs' names change, never their values.
    return programDefault(programs, index);
}

void PluginInstance::announceParameters() {
    if (host_.automate == nullptr) return;
    for (int i = 0; i < kParamCount; ++i)
        host_.automate(host_.context, i, loadParam(params, i));
}

void PluginInstance::setProgram(int index) {
    if (index < 0 || index >= programCount()) return;
    // Index and values change under one lock, so a chunk built on another thread cannot pair the
    // new program number with the old values. The range check can stand outside, as the list keeps
    // its size after construction.
    const StateGuard guard(stateLock);
    currentProgram.store(index, std::memory_order_relaxed);
    const ProgramRecord& program = programs[static_cast<std::size_t>(index)];
    for (int i = 0; i < kParamCount; ++i)
        params[static_cast<std::size_t>(i)].store(
            sanitizeParam(program.values[static_cast<std::size_t>(i)]), std::memory_order_relaxed);
}

void PluginInstance::renameProgram(int index, const std::string& text) {
    if (index < 0 || index >= programCount()) return;
    const StateGuard guard(stateLock);
    programs[static_cast<std::size_t>(index)].rename(text);
}

void PluginInstance::markCurrentProgram(int index) {
    if (index < 0 || index >= programCount()) return;
    const StateGuard guard(stateLock);
    currentProgram.store(index, std::memory_order_relaxed);
}

std::string PluginInstance::buildChunk() const {
    const StateGuard guard(stateLock);
    return tavren::buildChunk(currentProgram.load(std::memory_order_relaxed), params);
}

bool PluginInstance::applyChunk(const char* bytes, std::size_t count) {
    const StateGuard guard(stateLock);
    // Starts from the current program because the parser leaves it alone when the chunk's number
    // is unusable. With 30 programs, a chunk naming 99 keeps the current program but still loads
    // its values.
    int program = currentProgram.load(std::memory_order_relaxed);
    const bool applied = tavren::applyChunk(bytes, count, programCount(), program, params);
    currentProgram.store(program, std::memory_order_relaxed);
    return applied;
}

std::string PluginInstance::programName(int index) const {
    if (index < 0 || index >= programCount()) return {};
    const StateGuard guard(stateLock);
    // The name is copied before the guard lets go, so a rename on another thread cannot change it
    // midway.
    return programs[static_cast<std::size_t>(index)].name;
}

void PluginInstance::renameCurrentProgram(const char* text) {
    const StateGuard guard(stateLock);
    // Read under the lock, so the program cannot change between finding the index and renaming it.
    const int index = currentProgram.load(std::memory_order_relaxed);
    if (index >= 0 && index < programCount())
        programs[static_cast<std::size_t>(index)].rename(text);
}

const std::string& PluginInstance::chunkForThisThread() {
    const StateGuard guard(stateLock);
    std::string& copy = chunkCopies_[std::this_thread::get_id()];
    // Calls the free function, not the member buildChunk: that one takes stateLock again, and the
    // mutex is not recursive.
    copy = tavren::buildChunk(currentProgram.load(std::memory_order_relaxed), params);
    return copy;
}

void PluginInstance::storeSession() {
    // The lock is released again before the file is written, so a slow disk does not hold up other
    // threads' state calls.
    const std::string text = buildChunk();
    if (!text.empty() && shield::writeSession(product::kName, text)) sessionAvailable_ = true;
}

bool PluginInstance::recoverSession() {
    const std::string session = shield::readSession(product::kName);
    return !session.empty() && applyChunk(session.data(), session.size());
}

void PluginInstance::setSampleRate(float rate) {
    // A NaN fails both comparisons and so gets the default too. 48000 is kept; 500 becomes 44100.
    const float accepted = product::sampleRateAccepted(static_cast<double>(rate))
                               ? rate
                               : static_cast<float>(product::kDefaultSampleRateHz);
    sampleRate_.store(accepted, std::memory_order_relaxed);
    // Must come before requestReset: its release increment publishes this rate to the audio
    // thread, which could otherwise see the new count with the old rate.
    requestedRate_.store(accepted, std::memory_order_relaxed);
    requestReset();
    activity_.silentBlockCount.store(0, std::memory_order_relaxed);
    activity_.idle.store(true, std::memory_order_relaxed);
}

void PluginInstance::requestEditorSize(int width, int height) {
    editorSize_ = {width, height};
    if (host_.resizeEditor != nullptr) host_.resizeEditor(host_.context, width, height);
}

void PluginInstance::requestReset() {
    engineRequests_.fetch_add(1, std::memory_order_release);
}

// Hosts should suspend processing before changing the rate or resetting, but many send either
// from another thread while a block runs; the engine only ever sees them between blocks.
void PluginInstance::applyEngineRequests() noexcept {
    const std::uint32_t requests = engineRequests_.load(std::memory_order_acquire);
    // Several requests between two blocks collapse into one. Testing for a difference, not for a
    // larger count, keeps this working when the counter wraps to zero.
    if (requests == engineRequestsApplied_) return;
    engineRequestsApplied_ = requests;
    const auto rate = static_cast<double>(requestedRate_.load(std::memory_order_relaxed));
    // A request does not say which kind it was; the rate tells. An unchanged rate means a plain
    // reset.
    if (rate != engine_.sampleRate)
        engine_.setSampleRate(rate);
    else
        engine_.reset();
}

void PluginInstance::refreshEditor() {
    if (editor_.isOpen()) editor_.refresh();
}

void PluginInstance::process(float** inputs, float** outputs, std::int32_t frames) {
    if (outputs == nullptr || outputs[0] == nullptr || frames < 1) return;
    const DenormalScope flushDenormals;
    // Done before the shield is looked at, so a rate change during pass-through has already
    // reached the engine when it runs again.
    applyEngineRequests();
    if (shieldBypass.load(std::memory_order_relaxed)) {
        passThrough(inputs, kNumInputs, outputs, kNumOutputs, frames);
        return;
    }
    // Asked only when the engine runs: a block passed through has no use for it, and while the
    // shield holds, the audio thread asks the host nothing.
    runEngine(inputs, outputs, frames, hostTempoBpm());
}

// A tempo the host does not give, or gives outside the range the dive's sync is made for, plays
// at the default.
double PluginInstance::hostTempoBpm() const {
    if (host_.tempoBpm == nullptr) return product::kDefaultTempoBpm;
    const double tempo = host_.tempoBpm(host_.context);
    // 350 is kept, 400 plays at 120, and so does a NaN, which fails both comparisons.
    return product::tempoAccepted(tempo) ? tempo : product::kDefaultTempoBpm;
}

void PluginInstance::runEngine(float** inputs, float** outputs, std::int32_t frames,
                               double tempoBpm) {
    TAVREN_FAULT_POINT(Engine);
    engine_.processBlock(inputs, outputs, frames, params, tempoBpm,
                         loadParam(params, Bypass) >= 0.5f);
    // Follows processBlock because it reads the engine's analysis feed. Pass-through blocks skip
    // it, so idle then keeps its last value.
    updateIdle();
}

void PluginInstance::updateIdle() {
    const AnalysisFeed& feed = engine_.analysis;
    const auto peak = [](const std::atomic<float>& a, const std::atomic<float>& b) {
        // fmax ignores a NaN when the other channel holds a number; if both are NaN, the
        // comparison with the silence level fails and the block counts as sounding.
        return std::fmax(a.load(std::memory_order_relaxed), b.load(std::memory_order_relaxed));
    };
    // Input, output and dive must all be at rest: a dive still returning keeps the editor moving
    // even when no sound passes.
    const bool silent = peak(feed.peakInL, feed.peakInR) < kSilenceLevel &&
                        peak(feed.peakOutL, feed.peakOutR) < kSilenceLevel &&
                        feed.diveDepthShown.load(std::memory_order_relaxed) < kDiveAtRest;
    if (silent) {
        const std::int32_t count = activity_.silentBlockCount.load(std::memory_order_relaxed) + 1;
        activity_.silentBlockCount.store(count, std::memory_order_relaxed);
        // Takes 40 silent blocks in a row; one sounding block starts the count again. At 512
        // frames and 44100 Hz that is about 0.46 seconds, and it varies with the host's block
        // size.
        if (count >= kSilentBlocksBeforeIdle) activity_.idle.store(true, std::memory_order_relaxed);
    } else {
        activity_.silentBlockCount.store(0, std::memory_order_relaxed);
        activity_.idle.store(false, std::memory_order_relaxed);
    }
}

} // namespace tavren
