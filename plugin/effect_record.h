// The host-facing record of an instance and its four entry points.
#pragma once

#include "vst/aeffect.h"

namespace tavren {

class PluginInstance;

// A zero-filled record with the four callbacks and the fixed fields set, owned by nobody: it
// outlives its instance so that a host calling through it after close finds a null object.
vst::AEffect* newEffectRecord(PluginInstance* instance);

} // namespace tavren
