// The library's one entry point, lv2_descriptor, and the entries of the descriptor and the state
// interface. Each runs inside a guard, so that no fault reaches the host: a fault in run leaves
// the audio passing through until the editor's RESET ENGINE, a fault elsewhere gives the
// interface's neutral answer.
#include "lv2_shell/guarded_entry.h"
#include "lv2_shell/lv2_plugin.h"
#include "lv2_shell/uris.h"

#include <cstring>
#include <new>

namespace tavren::lv2 {

namespace {

Lv2Plugin* plugin(LV2_Handle handle) {
    return static_cast<Lv2Plugin*>(handle);
}

// The feature array ends with a null pointer, which is what stops the loop. A null result is not
// an error here: the instance is still made, but without its event port, editor feed and saved
// state.
const LV2_URID_Map* findMap(const LV2_Feature* const* features) {
    if (features == nullptr) return nullptr;
    for (const LV2_Feature* const* f = features; *f != nullptr; ++f)
        if ((*f)->URI != nullptr && std::strcmp((*f)->URI, LV2_URID__map) == 0)
            return static_cast<const LV2_URID_Map*>((*f)->data);
    return nullptr;
}

LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*,
                       const LV2_Feature* const* features) {
    // Stays null when the allocation fails or the constructor does not complete, and a null handle
    // is how LV2 reports a failed instantiation.
    Lv2Plugin* made = nullptr;
    guardedEntry("Instantiate",
                 [&] { made = new (std::nothrow) Lv2Plugin(sampleRate, findMap(features)); });
    return made;
}

void connectPort(LV2_Handle handle, std::uint32_t port, void* data) {
    if (handle == nullptr) return;
    guardedEntry("ConnectPort", [&] { plugin(handle)->connectPort(port, data); });
}

void activate(LV2_Handle handle) {
    if (handle == nullptr) return;
    guardedEntry("Activate", [&] { plugin(handle)->activate(); });
}

// [audio-thread]
void run(LV2_Handle handle, std::uint32_t frames) {
    if (handle == nullptr || frames == 0) return;
    // Held by hand instead of through guardedEntry, so that one hold spans both guarded calls and
    // the thread cannot be cancelled between a faulted run and its fallback.
    const platform::CancellationHold hold = platform::holdCancellation();
    // The fallback has a guard of its own because it touches the same host buffers and may fault
    // as well.
    if (!shield::guardedCall("Run", [&] { plugin(handle)->run(frames); }))
        shield::guardedCall("Run", [&] { plugin(handle)->passThroughAfterFault(frames); });
    platform::releaseCancellation(hold);
}

void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle handle) {
    if (handle == nullptr) return;
    guardedEntry("Cleanup", [&] { delete plugin(handle); });
}

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                      std::uint32_t, const LV2_Feature* const*) {
    if (handle == nullptr || store == nullptr) return LV2_STATE_ERR_UNKNOWN;
    // Starts as an error, so that a body cut short by a fault reports failure to the host rather
    // than success.
    LV2_State_Status status = LV2_STATE_ERR_UNKNOWN;
    guardedEntry("StateSave", [&] { status = plugin(handle)->save(store, state); });
    return status;
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle state, std::uint32_t, const LV2_Feature* const*) {
    if (handle == nullptr || retrieve == nullptr) return LV2_STATE_ERR_UNKNOWN;
    LV2_State_Status status = LV2_STATE_ERR_UNKNOWN;
    guardedEntry("StateRestore", [&] { status = plugin(handle)->restore(retrieve, state); });
    return status;
}

const LV2_State_Interface kStateInterface = {save, restore};

const void* extensionData(const char* uri) {
    if (uri != nullptr && std::strcmp(uri, LV2_STATE__interface) == 0) return &kStateInterface;
    return nullptr;
}

// The initialisers are positional and must keep the order of LV2_Descriptor's fields.
const LV2_Descriptor kDescriptor = {
    kPluginUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData,
};

} // namespace

} // namespace tavren::lv2

// Hosts look this symbol up by its unmangled name, hence the C linkage and default visibility.
// They count the index up from 0 until they get null, so index 1 ends the list after the single
// plug-in.
extern "C" __attribute__((visibility("default"))) const LV2_Descriptor*
lv2_descriptor(std::uint32_t index) {
    return index == 0 ? &tavren::lv2::kDescriptor : nullptr;
}
