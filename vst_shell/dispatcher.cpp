#include "platform/clock.h"
#include "plugin/parameter_table.h"
#include "product/product_names.h"
#include "product/version.h"
#include "shield/entry_scope.h"
#include "vst_shell/host_keys.h"
#include "vst_shell/vst_effect.h"

#include <cstring>

namespace tavren {

namespace {

constexpr int kMaxMidiEventsScanned = 128;

// Copies characters until the source's zero or the limit, then always writes a zero.
void copyBounded(char* destination, const char* source, std::size_t limit) {
    std::size_t n = 0;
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
    for (const char* capability : kCapabilities)
        if (std::strcmp(text, capability) == 0) return true;
    return false;
}

void deleteEffect(void* effect) {
    delete static_cast<VstEffect*>(effect);
}

bool hasNoteOn(const vst::VstEvents* events) {
    if (events == nullptr || events->numEvents <= 0) return false;
    const int count =
        events->numEvents < kMaxMidiEventsScanned ? events->numEvents : kMaxMidiEventsScanned;
    for (int i = 0; i < count; ++i) {
        const vst::VstEvent* event = events->events[i];
        if (event == nullptr || event->type != vst::kVstMidiType) continue;
        const auto* midi = reinterpret_cast<const vst::VstMidiEvent*>(event);
        const auto status = static_cast<unsigned char>(midi->midiData[0]);
        const auto velocity = static_cast<unsigned char>(midi->midiData[2]);
        if ((status & 0xF0) == 0x90 && velocity != 0) return true;
    }
    return false;
}

} // namespace

// Each opcode is tagged with the threads hosts are seen to call it on: [ui] the host's user-
// interface thread, [audio] its processing thread, [any] any thread, several at once included.
// Nothing an [any] opcode reaches waits on the audio thread or makes it wait: state shared with
// processing is atomic, programs and chunks are whole under stateLock, and a reset or new rate
// is handed to the audio thread for the start of its next block.
constexpr vst::intptr kImplementedInterfaceVersion = 2400;

vst::intptr VstEffect::dispatch(std::int32_t opcode, std::int32_t index, vst::intptr value,
                                void* ptr, float opt) {
    char* text = static_cast<char*>(ptr);
    EditorWindow& editor = instance_.editor();
    switch (opcode) {
    case vst::effOpen: // [ui]
        return 1;
    case vst::effClose: // [ui]
        // The record stops reaching the instance now; the instance itself goes once the
        // plug-in's code on the stack has returned (a host may close it from inside our own
        // automation or size request), and an open pop-up ends unanswered at once.
        record_->object = nullptr;
        record_->user = nullptr;
        editor.close();
        shield::deferTeardown(&deleteEffect, this);
        return 1;
    case vst::effSetProgram: // [any]
        instance_.setProgram(static_cast<std::int32_t>(value));
        instance_.refreshEditor();
        return 1;
    case vst::effGetProgram: // [any]
        return instance_.currentProgramIndex();
    case vst::effSetProgramName: // [any]
        if (text != nullptr) instance_.renameCurrentProgram(text);
        return 1;
    case vst::effGetProgramName: // [any]
        if (text != nullptr)
            copyBounded(text, instance_.programName(instance_.currentProgramIndex()).c_str(),
                        vst::kMaxProgNameLen);
        return 1;
    case vst::effGetParamLabel: // [any]
        if (text != nullptr) parameterLabel(index, instance_.parameters(), text);
        return 1;
    case vst::effGetParamDisplay: // [any]
        if (text != nullptr) {
            char display[kDisplayBufferUnits];
            parameterDisplayAscii(index, instance_.parameters(), display, sizeof(display));
            copyBounded(text, display, vst::kMaxProgNameLen);
        }
        return 1;
    case vst::effGetParamName: // [any]
        if (text != nullptr) copyBounded(text, parameterName(index), vst::kMaxParamStrLen);
        return 1;
    case vst::effSetSampleRate: // [any]
        instance_.setSampleRate(opt);
        return 1;
    case vst::effSetBlockSize: // [any]
        // The engine takes blocks of any length; the host's largest changes nothing.
        return 1;
    case vst::effMainsChanged: // [any]
        if (value == 0) instance_.requestReset();
        return 1;
    case vst::effEditGetRect: // [ui]
        if (ptr != nullptr) {
            const EditorSize size = instance_.editorSize();
            editorRect_ = {0, 0, static_cast<std::int16_t>(size.height),
                           static_cast<std::int16_t>(size.width)};
            *static_cast<vst::ERect**>(ptr) = &editorRect_;
        }
        return 1;
    case vst::effEditOpen: // [ui]
        return editor.open(ptr) ? 1 : 0;
    case vst::effEditClose: // [ui]
        editor.close();
        return 1;
    case vst::effEditKey: // [ui]
        return 1;
    case vst::effEditIdle: // [ui]
        editor.idle();
        return 1;
    case vst::effGetChunk: { // [any], several threads at once
        if (ptr == nullptr) return 0;
        const std::string& copy = instance_.chunkForThisThread();
        *static_cast<const char**>(ptr) = copy.c_str();
        return static_cast<vst::intptr>(copy.size());
    }
    case vst::effSetChunk: // [any]
        if (ptr == nullptr || value <= 0) return 0;
        if (!instance_.applyChunk(static_cast<const char*>(ptr), static_cast<std::size_t>(value)))
            return 0;
        instance_.refreshEditor();
        return 1;
    case vst::effProcessEvents: // [audio]
        if (hasNoteOn(static_cast<const vst::VstEvents*>(ptr)))
            instance_.engine().requestMidiDive();
        return 1;
    case vst::effGetProgramNameIndexed: // [any]
        if (text != nullptr && index >= 0 && index < instance_.programCount())
            copyBounded(text, instance_.programName(index).c_str(), vst::kMaxProgNameLen);
        return 1;
    case vst::effCanBeAutomated: // [any]
        // Every parameter is automatable; a host that asks (and some refuse automation when
        // told 0) must hear so.
        return index >= 0 && index < kParamCount ? 1 : 0;
    case vst::effGetPlugCategory: // [any]
        return vst::kPlugCategEffect;
    case vst::effGetEffectName: // [any]
        if (text == nullptr) return 0;
        copyBounded(text, product::kName, vst::kMaxEffectNameLen);
        return 1;
    case vst::effGetVendorString: // [any]
        if (text == nullptr) return 0;
        copyBounded(text, product::kVendor, vst::kMaxVendorStrLen);
        return 1;
    case vst::effGetProductString: // [any]
        if (text == nullptr) return 0;
        copyBounded(text, product::kName, vst::kMaxProductStrLen);
        return 1;
    case vst::effGetVendorVersion: // [any]
        return product::kVendorVersion;
    case vst::effCanDo: // [any]
        return text != nullptr && canDo(text) ? 1 : 0;
    case vst::effGetVstVersion: // [any]
        // Hosts treat a plug-in that answers less as one from before program names and chunks.
        return kImplementedInterfaceVersion;
    case vst::effEditKeyDown: { // [ui]
        // A key that stands for nothing the editor takes never reaches it.
        const int character = hostKeyCharacter(index, value);
        if (character == 0) return 0;
        return editor.keyFromHost(character, platform::tickMilliseconds()) ? 1 : 0;
    }
    default:
        return 0;
    }
}

} // namespace tavren
