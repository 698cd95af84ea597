// The host-facing record of an instance and its four entry points.
#pragma once

#include "vst/aeffect.h"

namespace tavren {

class VstEffect;

// A zero-filled record with the four callbacks and the fixed fields set, owned by nobody: it
// outlives its instance so that a host calling through it after close finds a null object.
vst::AEffect* newEffectRecord(VstEffect& effect);

// The instance behind a record; null once the host has closed it.
VstEffect* liveEffect(vst::AEffect* record);

} // namespace tavren
