#include "vst_shell/host_requests.h"

namespace tavren {

namespace {

// An instance the host closed from inside one of our requests finishes that request's code
// before it goes; the host hears nothing more from it meanwhile.
bool closedByHost(const vst::AEffect* effect) {
    return effect != nullptr && effect->object == nullptr;
}

} // namespace

void requestAutomate(vst::HostCallback host, vst::AEffect* effect, int index, float value) {
    if (host != nullptr && !closedByHost(effect))
        host(effect, vst::audioMasterAutomate, index, 0, nullptr, value);
}

double requestTempo(vst::HostCallback host, vst::AEffect* effect) {
    if (host == nullptr) return 0.0;
    const vst::intptr answer =
        host(effect, vst::audioMasterGetTime, 0, vst::kVstTempoValid, nullptr, 0.0f);
    const auto* time = reinterpret_cast<const vst::VstTimeInfo*>(answer);
    if (time == nullptr || (time->flags & vst::kVstTempoValid) == 0) return 0.0;
    return time->tempo;
}

void requestSizeWindow(vst::HostCallback host, vst::AEffect* effect, int width, int height) {
    if (host != nullptr && !closedByHost(effect))
        host(effect, vst::audioMasterSizeWindow, width, height, nullptr, 0.0f);
}

} // namespace tavren
