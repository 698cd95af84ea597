// The three things the plug-in asks of a VST 2.4 host. Each is skipped when there is no host
// callback.
#pragma once

#include "vst/aeffect.h"

namespace tavren {

// [ui-thread] Tells the host that the editor changed a parameter.
void requestAutomate(vst::HostCallback host, vst::AEffect* effect, int index, float value);

// [audio-thread] The tempo the host reports as valid; 0 when it reports none.
double requestTempo(vst::HostCallback host, vst::AEffect* effect);

// [ui-thread] Asks the host to resize the editor's frame.
void requestSizeWindow(vst::HostCallback host, vst::AEffect* effect, int width, int height);

} // namespace tavren
