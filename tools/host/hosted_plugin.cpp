/*
 * Loads a VST 2 plug-in and plays the host's side for one instance of it. The constructor opens
 * the library, finds the entry point and calls it; a failure there leaves its reason in the error
 * text. Afterwards calls go to the plug-in through the function pointers in its effect record, and
 * its requests come back through one static callback, which finds the right host by that record.
 * The list of records is shared by all hosts in the process and guarded by a mutex.
 */
#include "tools/host/hosted_plugin.h"

#include "platform/library.h"
#include "platform/paths.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tavren::host {

namespace {

// The plug-in's record carries no room for the host in a way every plug-in leaves alone, and the
// callback has no user argument: the host that is loading a plug-in is known process-wide while
// the entry runs, and by the record afterwards.
thread_local HostedPlugin* loadingHost = nullptr;
std::mutex hostsMutex;
std::vector<std::pair<vst::AEffect*, HostedPlugin*>> hostsByEffect;

// An effect not yet recorded, as during the entry call, falls back to the host loading on this
// thread; outside a load that is null.
HostedPlugin* hostFor(vst::AEffect* effect) {
    std::lock_guard<std::mutex> lock(hostsMutex);
    for (const auto& [e, h] : hostsByEffect)
        if (e == effect) return h;
    return loadingHost;
}

} // namespace

HostedPlugin::HostedPlugin(const std::string& libraryPath, const char* entryName) {
    timeInfo.sampleRate = 44100.0;
    timeInfo.tempo = 120.0;
    timeInfo.flags = vst::kVstTempoValid;
    library_ = platform::openLibrary(libraryPath);
    if (library_ == nullptr) {
        error_ = "cannot load " + libraryPath + ": " + platform::libraryError();
        return;
    }
    entry_ = platform::findSymbol(library_, entryName);
    auto entry = reinterpret_cast<VstPluginMainProc>(entry_);
    if (entry == nullptr) {
        error_ = std::string("no entry point ") + entryName + " in " + libraryPath;
        return;
    }
    loadingHost = this;
    effect_ = entry(&HostedPlugin::callback);
    loadingHost = nullptr;
    if (effect_ == nullptr) {
        error_ = "the plug-in refused to create an instance";
        return;
    }
    std::lock_guard<std::mutex> lock(hostsMutex);
    hostsByEffect.emplace_back(effect_, this);
}

HostedPlugin::~HostedPlugin() {
    // Closing comes before the record is erased, so requests the plug-in makes while handling
    // effClose still find this host.
    close();
    {
        std::lock_guard<std::mutex> lock(hostsMutex);
        for (auto it = hostsByEffect.begin(); it != hostsByEffect.end(); ++it)
            if (it->second == this) {
                hostsByEffect.erase(it);
                break;
            }
    }
    // The library stays loaded: records of closed instances may still be looked at, and a real
    // host does not unload a plug-in it has used either.
}

vst::intptr HostedPlugin::callback(vst::AEffect* effect, std::int32_t opcode, std::int32_t index,
                                   vst::intptr value, void*, float opt) {
    HostedPlugin* host = hostFor(effect);
    if (host == nullptr) return 0;
    {
        const std::lock_guard<std::mutex> lock(host->requestsMutex);
        host->requests.push_back({opcode, index, value, opt});
    }
    // The plug-in receives a pointer to the member itself, so it sees later changes to timeInfo,
    // and the pointer is good only while this host lives.
    if (opcode == vst::audioMasterGetTime)
        return host->answerTime ? reinterpret_cast<vst::intptr>(&host->timeInfo) : 0;
    return 0;
}

vst::intptr HostedPlugin::dispatch(std::int32_t opcode, std::int32_t index, vst::intptr value,
                                   void* ptr, float opt) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

std::string HostedPlugin::text(std::int32_t opcode, std::int32_t index) {
    // Zero-filled, so a plug-in that writes nothing yields an empty string.
    char buffer[256] = {};
    dispatch(opcode, index, 0, buffer, 0.0f);
    return buffer;
}

void HostedPlugin::setParameter(int index, float value) {
    effect_->setParameter(effect_, index, value);
}

float HostedPlugin::getParameter(int index) {
    return effect_->getParameter(effect_, index);
}

void HostedPlugin::process(float** inputs, float** outputs, std::int32_t frames) {
    effect_->processReplacing(effect_, inputs, outputs, frames);
}

std::string HostedPlugin::chunk() {
    void* data = nullptr;
    const vst::intptr size = dispatch(vst::effGetChunk, 0, 0, &data, 0.0f);
    if (size <= 0 || data == nullptr) return {};
    // Copied by size, not up to a terminator, so zero bytes inside the chunk survive.
    return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

bool HostedPlugin::setChunk(const std::string& text) {
    return dispatch(vst::effSetChunk, 0, static_cast<vst::intptr>(text.size()),
                    const_cast<char*>(text.data()), 0.0f) == 1;
}

void HostedPlugin::sendNoteOn(int note, int velocity, int deltaFrames) {
    vst::VstMidiEvent event{};
    event.type = vst::kVstMidiType;
    event.byteSize = sizeof(event);
    // Counted from the start of the next processed block: a note meant for frame 5000 with blocks
    // of 256 goes out before the block starting at 4864, with 136 here.
    event.deltaFrames = deltaFrames;
    event.midiData[0] = static_cast<char>(0x90);
    event.midiData[1] = static_cast<char>(note);
    event.midiData[2] = static_cast<char>(velocity);
    vst::VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<vst::VstEvent*>(&event);
    dispatch(vst::effProcessEvents, 0, 0, &events, 0.0f);
}

void HostedPlugin::close() {
    // Makes a second close do nothing, so the destructor can follow an explicit close without
    // sending effClose twice.
    if (effect_ == nullptr || closed_) return;
    dispatch(vst::effClose);
    closed_ = true;
}

std::string defaultPluginPath() {
    // The variable wins without a check that the file exists, so a wrong path shows up as a load
    // error instead of another plug-in being used.
    if (const char* path = std::getenv("TAVREN_PLUGIN")) return path;
#ifdef TAVREN_PLUGIN_PATH
    // An installed tool outlives the build it came from; the plug-in installed beside it is
    // then in the folder hosts scan.
    if (platform::pathExists(TAVREN_PLUGIN_PATH)) return TAVREN_PLUGIN_PATH;
    const std::string installed = platform::joinPath(
        platform::defaultPluginFolder(), std::string("TavrenGrind") + platform::kLibrarySuffix);
    // When neither file exists the build's path is returned, and the load error then names that
    // one.
    return platform::pathExists(installed) ? installed : TAVREN_PLUGIN_PATH;
#else
    const std::string beside = std::string("TavrenGrind") + platform::kLibrarySuffix;
    const std::string folder = platform::programFolder();
    return folder.empty() ? beside : platform::joinPath(folder, beside);
#endif
}

} // namespace tavren::host
