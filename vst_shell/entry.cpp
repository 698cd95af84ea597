// The library's one entry point: a host calls it once per plug-in instance.
#include "vst_shell/vst_effect.h"

#if defined(_WIN32)
#define TAVREN_EXPORT // the module-definition file names the exports
#else
#define TAVREN_EXPORT __attribute__((visibility("default")))
#endif

// The exported entry point; the linker exports it as "main" too. A failed creation answers null,
// the interface's way of saying the plug-in could not be made.
extern "C" TAVREN_EXPORT vst::AEffect* VSTPluginMain(vst::HostCallback hostCallback) {
    try {
        return (new tavren::VstEffect(hostCallback))->record();
    } catch (...) {
        return nullptr;
    }
}
