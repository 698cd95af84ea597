// The forwarding tests' common start on each system: the plug-in loaded and every guard run
// once on this thread, so the plug-in's fault handling is installed and this thread has been
// inside (and left) a guard before the host's own handling is put to the test.
#pragma once

#include "tools/host/hosted_plugin.h"

#include <cstdlib>

inline void loadAndUsePlugin() {
    // Never unloaded: the plug-in's handlers stay installed for the rest of the process.
    static tavren::host::HostedPlugin* plugin = nullptr;
    plugin = new tavren::host::HostedPlugin(tavren::host::defaultPluginPath());
    if (!plugin->loaded()) std::_Exit(2);
    float left[64] = {};
    float right[64] = {};
    float* channels[2] = {left, right};
    plugin->process(channels, channels, 64);
    plugin->setParameter(0, 0.5f);
    plugin->getParameter(0);
    plugin->dispatch(vst::effGetProgram);
}
