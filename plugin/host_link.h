// What an instance tells its host and asks of it, in the instance's own terms: each plug-in
// format's shell fills one HostLink over its host's interface and hands it to the instance it
// makes. A function left null is one the format or the host does not offer; the instance then
// goes on without it. Set once at construction and never changed, so every thread reads it
// without a lock.
#pragma once

namespace tavren {

struct HostLink {
    // Passed back to every function: the shell's own record of its host.
    void* context = nullptr;
    // How the FEEDBACK report names the kind of host ("VST2 Host"); empty when null.
    const char* label = nullptr;

    // [ui-thread] A parameter the editor changed, as the normalised value now stored, so that
    // the host's automation follows.
    void (*automate)(void* context, int index, float value) = nullptr;
    // [ui-thread] The start and the end of a gesture on one parameter (a drag, a wheel step, a
    // reset, a mode click), around the automate calls it makes.
    void (*beginEdit)(void* context, int index) = nullptr;
    void (*endEdit)(void* context, int index) = nullptr;
    // [ui-thread] The editor's new size in pixels, which the host's frame around it should
    // follow.
    void (*resizeEditor)(void* context, int width, int height) = nullptr;
    // [audio-thread] The host's tempo for the block about to run, in beats per minute; 0 when
    // the host has none to give.
    double (*tempoBpm)(void* context) = nullptr;
};

} // namespace tavren
