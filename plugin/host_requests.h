// The three things the plug-in asks of its host. Each is skipped when there is no host callback.
#pragma once

#include "vst/aeffect.h"

namespace tavren {

// [ui-thread] Tells the host that the editor changed a parameter.
void requestAutomate(vst::HostCallback host, vst::AEffect* effect, int index, float value);

// [audio-thread] The host's tempo when it reports a valid one within the accepted range
// (product/host_limits.h), else the default.
double requestTempo(vst::HostCallback host, vst::AEffect* effect);

// [ui-thread] Asks the host to resize the editor's frame.
void requestSizeWindow(vst::HostCallback host, vst::AEffect* effect, int width, int height);

} // namespace tavren
