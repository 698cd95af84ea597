// The four functions of the host-facing record. Each checks its pointers, forwards to the
// instance and runs inside a guard, so no fault reaches the host.
#include "vst_shell/effect_record.h"

#include "plugin/pass_through.h"
#include "product/version.h"
#include "shield/entry_scope.h"
#include "shield/fault_hook.h"
#include "shield/guarded_call.h"
#include "vst_shell/vst_effect.h"

#include <atomic>
#include <cstring>

namespace tavren {

namespace {

// Records are never freed: a host may call through one after close. Each is also linked into a
// process-wide list, so the memory stays reachable rather than leaked.
struct RetainedRecord {
    vst::AEffect effect;
    RetainedRecord* next;
};
std::atomic<RetainedRecord*> retainedRecords{nullptr};

// [ui-thread, or any thread for the opcodes dispatcher.cpp marks so]
vst::intptr dispatcherCallback(vst::AEffect* effect, std::int32_t opcode, std::int32_t index,
                               vst::intptr value, void* ptr, float opt) {
    VstEffect* live = liveEffect(effect);
    if (live == nullptr) return 0;
    vst::intptr result = 0;
    // Outside the guard, so that the teardown it defers runs even after a fault.
    const shield::EntryScope scope;
    const bool completed = shield::guardedCall("Dispatcher", [&] {
        TAVREN_FAULT_POINT(Dispatcher);
        result = live->dispatch(opcode, index, value, ptr, opt);
    });
    if (completed) return result;
    // The instance may have gone in the very call that faulted (effClose).
    if (VstEffect* still = liveEffect(effect)) still->instance().releaseStateAfterFault();
    return 0;
}

// [audio-thread]
void processReplacingCallback(vst::AEffect* effect, float** inputs, float** outputs,
                              std::int32_t frames) {
    VstEffect* live = liveEffect(effect);
    if (live == nullptr) return;
    PluginInstance& instance = live->instance();
    const bool completed =
        shield::guardedCall("ProcessReplacing", [&] { instance.process(inputs, outputs, frames); });
    if (!completed) {
        instance.tripShield();
        passThrough(inputs, effect->numInputs, outputs, effect->numOutputs, frames);
    }
}

// [any thread]
void setParameterCallback(vst::AEffect* effect, std::int32_t index, float value) {
    VstEffect* live = liveEffect(effect);
    if (live == nullptr) return;
    shield::guardedCall("SetParameter", [&] {
        TAVREN_FAULT_POINT(SetParameter);
        live->instance().setParameter(index, value);
    });
}

// [any thread]
float getParameterCallback(vst::AEffect* effect, std::int32_t index) {
    VstEffect* live = liveEffect(effect);
    if (live == nullptr) return 0.0f;
    float value = 0.0f;
    const bool completed = shield::guardedCall("GetParameter", [&] {
        TAVREN_FAULT_POINT(GetParameter);
        value = live->instance().getParameter(index);
    });
    return completed ? value : 0.0f;
}

} // namespace

VstEffect* liveEffect(vst::AEffect* record) {
    return record != nullptr ? static_cast<VstEffect*>(record->object) : nullptr;
}

vst::AEffect* newEffectRecord(VstEffect& effect) {
    auto* retained = new RetainedRecord{};
    vst::AEffect& e = retained->effect;
    std::memset(&e, 0, sizeof(e));
    e.magic = vst::kEffectMagic;
    e.dispatcher = dispatcherCallback;
    e.process = processReplacingCallback;
    e.setParameter = setParameterCallback;
    e.getParameter = getParameterCallback;
    e.numPrograms = effect.instance().programCount();
    e.numParams = kParamCount;
    e.numInputs = PluginInstance::kNumInputs;
    e.numOutputs = PluginInstance::kNumOutputs;
    e.flags = vst::effFlagsHasEditor | vst::effFlagsCanReplacing | vst::effFlagsProgramChunks;
    e.object = &effect;
    e.uniqueID = VstEffect::kUniqueId;
    e.version = product::kVendorVersion;
    e.processReplacing = processReplacingCallback;
    retained->next = retainedRecords.load(std::memory_order_relaxed);
    while (!retainedRecords.compare_exchange_weak(retained->next, retained)) {
    }
    return &e;
}

} // namespace tavren
