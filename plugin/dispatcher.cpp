/*
 * Answers the host's requests to one instance: a switch on the opcode gives index, value, ptr and
 * opt their meaning, and the result goes back as an integer. The work itself is done by the
 * program list, the parameter table, the engine and the editor. Names and displays are cut by
 * copyBounded to the length limit of their opcode before they reach the host's buffer. A program
 * change or an accepted chunk is applied first and then shown by refreshEditor. effClose deletes
 * the instance, so it must be the last request dispatched on it.
 */
#include "platform/clock.h"
#include "plugin/parameter_table.h"
#include "plugin/plugin_instance.h"
#include "product/product_names.h"
#include "product/version.h"

#include <cstring>

namespace tavren {

namespace {

constexpr int kMaxMidiEventsScanned = 128;

// Copies characters until the source's zero or the limit, then always writes a zero.
void copyBounded(char* destination, const char* source, std::size_t limit) {
    std::size_t n = 0;
    // The limit does not count the zero, so the destination needs limit + 1 bytes: with limit 3,
    // "Drive" becomes "Dri" and a zero in the fourth byte.
    while (n < limit && source[n] != '\0') {
        destination[n] = source[n];
        ++n;
    }
    destination[n] = '\0';
}

bool canDo(const char* text) {
    static constexpr const char* kCapabilities[] = {"receiveVstEvents", "receiveVstMidiEvent",
                                                    "receiveVstTimeInfo", "conformsToWindowRules",
                                                    "bypass"};
    // The comparison is exact, case included; a text not in the list ends as 0 for the host.
    for (const char* capability : kCapabilities)
        if (std::strcmp(text, capability) == 0) return true;
    return false;
}

bool hasNoteOn(const vst::VstEvents* events) {
    if (events == nullptr || events->numEvents <= 0) return false;
    // Caps the work done for one call; a note after the first 128 events goes unseen.
    const int count =
        events->numEvents < kMaxMidiEventsScanned ? events->numEvents : kMaxMidiEventsScanned;
    for (int i = 0; i < count; ++i) {
        const vst::VstEvent* event = events->events[i];
        // The type has to be checked before the cast, since only MIDI events have the layout read
        // below.
        if (event == nullptr || event->type != vst::kVstMidiType) continue;
        const auto* midi = reinterpret_cast<const vst::VstMidiEvent*>(event);
        const auto status = static_cast<unsigned char>(midi->midiData[0]);
        const auto velocity = static_cast<unsigned char>(midi->midiData[2]);
        // The mask drops the channel: 0x93, a note-on on the fourth channel, becomes 0x90. MIDI
        // uses a note-on with velocity 0 as a note-off, so that one does not count.
        if ((status & 0xF0) == 0x90 && velocity != 0) return true;
    }
    return false;
}

} // namespace

vst::intptr PluginInstance::dispatch(vst::AEffect* record, std::int32_t opcode, std::int32_t index,
                                     vst::intptr value, void* ptr, float opt) {
    char* text = static_cast<char*>(ptr);
    // Guards the indexing in the two program name cases below; when it is false they leave the
    // host's buffer untouched and still return 1.
    const bool validProgram = currentProgram >= 0 && currentProgram < programCount();
    switch (opcode) {
    case vst::effOpen:
        return 1;
    case vst::effClose:
        // The record outlives the instance, so its pointers are cleared before the delete. No
        // member may be touched after it.
        record->object = nullptr;
        record->user = nullptr;
        delete this;
        return 1;
    case vst::effSetProgram:
        setProgram(static_cast<std::int32_t>(value));
        refreshEditor();
        return 1;
    case vst::effGetProgram:
        return currentProgram;
    case vst::effSetProgramName:
        if (text != nullptr && validProgram)
            programs[static_cast<std::size_t>(currentProgram)].rename(text);
        return 1;
    case vst::effGetProgramName:
        if (text != nullptr && validProgram)
            copyBounded(text, programs[static_cast<std::size_t>(currentProgram)].name.c_str(),
                        vst::kMaxProgNameLen);
        return 1;
    case vst::effGetParamLabel:
        if (text != nullptr) parameterLabel(index, params, text);
        return 1;
    case vst::effGetParamDisplay:
        if (text != nullptr) {
            char display[kDisplayBufferUnits];
            parameterDisplayAscii(index, params, display, sizeof(display));
            copyBounded(text, display, vst::kMaxProgNameLen);
        }
        return 1;
    case vst::effGetParamName:
        if (text != nullptr) copyBounded(text, parameterName(index), vst::kMaxParamStrLen);
        return 1;
    case vst::effSetSampleRate:
        setSampleRate(opt);
        return 1;
    case vst::effSetBlockSize:
        blockSize = static_cast<std::int32_t>(value);
        return 1;
    case vst::effMainsChanged:
        // Only switching off resets the engine; switching on does nothing here.
        if (value == 0) engine_.reset();
        return 1;
    case vst::effEditGetRect:
        // The host gets a pointer to the member, not a copy, so it is good only while the instance
        // lives.
        if (ptr != nullptr) *static_cast<vst::ERect**>(ptr) = &editorRect_;
        return 1;
    case vst::effEditOpen:
        return editor_.open(ptr) ? 1 : 0;
    case vst::effEditClose:
        editor_.close();
        return 1;
    case vst::effEditKey:
        return 1;
    case vst::effEditIdle:
        editor_.idle();
        return 1;
    case vst::effGetChunk:
        if (ptr == nullptr) return 0;
        // The text is kept in a member because the host reads it through the returned pointer
        // after this call. The next effGetChunk replaces it. The size returned leaves out the
        // closing zero.
        chunkText = buildChunk();
        *static_cast<const char**>(ptr) = chunkText.c_str();
        return static_cast<vst::intptr>(chunkText.size());
    case vst::effSetChunk:
        if (ptr == nullptr || value <= 0) return 0;
        if (!applyChunk(static_cast<const char*>(ptr), static_cast<std::size_t>(value))) return 0;
        refreshEditor();
        return 1;
    case vst::effProcessEvents:
        // One call requests at most one dive, however many notes the block holds.
        if (hasNoteOn(static_cast<const vst::VstEvents*>(ptr))) engine_.requestMidiDive();
        return 1;
    case vst::effGetProgramNameIndexed:
        if (text != nullptr && index >= 0 && index < programCount())
            copyBounded(text, programs[static_cast<std::size_t>(index)].name.c_str(),
                        vst::kMaxProgNameLen);
        return 1;
    case vst::effCanBeAutomated:
        // Every parameter is automatable; a host that asks (and some refuse automation when
        // told 0) must hear so.
        return index >= 0 && index < kParamCount ? 1 : 0;
    case vst::effGetPlugCategory:
        return vst::kPlugCategEffect;
    case vst::effGetEffectName:
        if (text == nullptr) return 0;
        copyBounded(text, product::kName, vst::kMaxEffectNameLen);
        return 1;
    case vst::effGetVendorString:
        if (text == nullptr) return 0;
        copyBounded(text, product::kVendor, vst::kMaxVendorStrLen);
        return 1;
    case vst::effGetProductString:
        if (text == nullptr) return 0;
        copyBounded(text, product::kName, vst::kMaxProductStrLen);
        return 1;
    case vst::effGetVendorVersion:
        return product::kVendorVersion;
    case vst::effCanDo:
        return text != nullptr && canDo(text) ? 1 : 0;
    case vst::effEditKeyDown:
        return editor_.keyFromHost(index, value, platform::tickMilliseconds()) ? 1 : 0;
    default:
        return 0;
    }
}

} // namespace tavren
