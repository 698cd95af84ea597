/*
 * Wraps the raw host callback in typed calls, and turns a missing host or an unusable tempo answer
 * into a plain default.
 */
#include "plugin/host_requests.h"

#include "product/host_limits.h"

namespace tavren {

void requestAutomate(vst::HostCallback host, vst::AEffect* effect, int index, float value) {
    if (host != nullptr) host(effect, vst::audioMasterAutomate, index, 0, nullptr, value);
}

double requestTempo(vst::HostCallback host, vst::AEffect* effect) {
    if (host == nullptr) return product::kDefaultTempoBpm;
    const vst::intptr answer =
        host(effect, vst::audioMasterGetTime, 0, vst::kVstTempoValid, nullptr, 0.0f);
    // The host answers with an address as an integer, 0 when it has no time info. The flag is
    // tested before the tempo is read, because without it the field holds nothing meaningful.
    const auto* time = reinterpret_cast<const vst::VstTimeInfo*>(answer);
    if (time == nullptr || (time->flags & vst::kVstTempoValid) == 0)
        return product::kDefaultTempoBpm;
    if (!product::tempoAccepted(time->tempo)) return product::kDefaultTempoBpm;
    return time->tempo;
}

void requestSizeWindow(vst::HostCallback host, vst::AEffect* effect, int width, int height) {
    if (host != nullptr) host(effect, vst::audioMasterSizeWindow, width, height, nullptr, 0.0f);
}

} // namespace tavren
