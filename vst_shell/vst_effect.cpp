#include "vst_shell/vst_effect.h"

#include "vst_shell/effect_record.h"
#include "vst_shell/host_requests.h"

namespace tavren {

namespace {

VstEffect& effectOf(void* context) {
    return *static_cast<VstEffect*>(context);
}

void automate(void* context, int index, float value) {
    VstEffect& effect = effectOf(context);
    requestAutomate(effect.host(), effect.record(), index, value);
}

void resizeEditor(void* context, int width, int height) {
    VstEffect& effect = effectOf(context);
    requestSizeWindow(effect.host(), effect.record(), width, height);
}

double tempoBpm(void* context) {
    VstEffect& effect = effectOf(context);
    return requestTempo(effect.host(), effect.record());
}

// The hosts this plug-in is made for take an edit as its values (audioMasterAutomate); the
// start and end of a gesture ask nothing of them.
HostLink linkTo(VstEffect& effect) {
    return {.context = &effect,
            .label = "VST2 Host",
            .automate = automate,
            .resizeEditor = resizeEditor,
            .tempoBpm = tempoBpm};
}

} // namespace

VstEffect::VstEffect(vst::HostCallback host) : host_(host), instance_(linkTo(*this)) {
    // The instance asks nothing of the host while it is made, so the record can follow it.
    record_ = newEffectRecord(*this);
}

} // namespace tavren
