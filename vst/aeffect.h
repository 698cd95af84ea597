// The VST 2.4 binary interface as this plug-in speaks it: record layouts, opcode numbers and
// host-request numbers. Field order, types and sizes are a contract with every host.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vst {

// Declared ahead because the function types below take a pointer to the record that in turn holds
// them.
struct AEffect;

using intptr = std::intptr_t;

using HostCallback = intptr (*)(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                intptr value, void* ptr, float opt);
using DispatcherProc = intptr (*)(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                  intptr value, void* ptr, float opt);
using ProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs,
                             std::int32_t sampleFrames);
using ProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                   std::int32_t sampleFrames);
using SetParameterProc = void (*)(AEffect* effect, std::int32_t index, float value);
using GetParameterProc = float (*)(AEffect* effect, std::int32_t index);

// The first character lands in the top byte, so 'V', 's', 't', 'P' gives 0x56737450. Shifting as
// unsigned keeps the top byte out of signed overflow. Pass ASCII only: a negative char would
// sign-extend over the bytes above it.
constexpr std::int32_t fourCharCode(char a, char b, char c, char d) {
    return static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(b) << 16) |
        (static_cast<std::uint32_t>(c) << 8) | static_cast<std::uint32_t>(d));
}

constexpr std::int32_t kEffectMagic = fourCharCode('V', 's', 't', 'P');

// Natural alignment is part of the layout: four padding bytes follow magic, and four more follow
// flags to bring resvd1 to 64.
struct AEffect {
    std::int32_t magic;
    DispatcherProc dispatcher;
    ProcessProc process;
    SetParameterProc setParameter;
    GetParameterProc getParameter;
    std::int32_t numPrograms;
    std::int32_t numParams;
    std::int32_t numInputs;
    std::int32_t numOutputs;
    std::int32_t flags;
    intptr resvd1;
    intptr resvd2;
    std::int32_t initialDelay;
    std::int32_t realQualities;
    std::int32_t offQualities;
    float ioRatio;
    // effClose sets object and user to null before the instance is torn down, so code going from
    // the record to the instance must expect null.
    void* object;
    void* user;
    std::int32_t uniqueID;
    std::int32_t version;
    ProcessProc processReplacing;
    ProcessDoubleProc processDoubleReplacing;
    // Fills the record from offset 136 up to its full 192 bytes.
    char future[56];
};

static_assert(sizeof(void*) == 8, "the plug-in is built for 64-bit hosts only");
// These stop the build when a field is added, resized or moved, which would otherwise make a host
// read the wrong bytes.
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, future) == 136);
static_assert(sizeof(AEffect) == 192);

// Separate bits, combined with OR in AEffect::flags: all three together give 0x31.
enum EffectFlags : std::int32_t {
    effFlagsHasEditor = 1,
    effFlagsCanReplacing = 0x10,
    effFlagsProgramChunks = 0x20,
};

// The gaps in the numbering belong to the interface and must not be closed up. A number without a
// case in VstEffect::dispatch is answered with 0.
enum Opcode : std::int32_t {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effGetVu = 9,
    // The rate arrives in opt, not in value.
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditKey = 18,
    effEditIdle = 19,
    // The plug-in stores the data's address through ptr and returns the byte count; effSetChunk
    // takes the bytes in ptr and their count in value.
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetProgramNameIndexed = 29,
    effGetPlugCategory = 35,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effCanDo = 51,
    effGetTailSize = 52,
    effGetVstVersion = 58,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
};

// Numbers for calls from plug-in to host, a separate set from Opcode: 0 is audioMasterAutomate
// here but effOpen there.
enum HostOpcode : std::int32_t {
    audioMasterAutomate = 0,
    audioMasterGetTime = 7,
    audioMasterSizeWindow = 15,
};

constexpr std::int32_t kPlugCategEffect = 1;

// Text limits of the interface, not counting the terminating zero.
constexpr int kMaxParamStrLen = 7;
// copyBounded writes its zero after the limit, so a full name of 23 characters takes 24 bytes of
// the host's buffer. effGetParamDisplay is cut at this limit too.
constexpr int kMaxProgNameLen = 23;
constexpr int kMaxEffectNameLen = 31;
constexpr int kMaxVendorStrLen = 63;
constexpr int kMaxProductStrLen = 63;

// Eight doubles followed by six 32-bit fields leave no padding, 88 bytes in all.
struct VstTimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    std::int32_t timeSigNumerator;
    std::int32_t timeSigDenominator;
    std::int32_t smpteOffset;
    std::int32_t smpteFrameRate;
    std::int32_t samplesToNextClock;
    std::int32_t flags;
};

// A bit in VstTimeInfo::flags; test it with a mask, since other bits may be set alongside, and use
// tempo only when it is set.
constexpr std::int32_t kVstTempoValid = 0x400;

// The first four fields match VstMidiEvent, so type can be read before deciding which record this
// is.
struct VstEvent {
    std::int32_t type;
    std::int32_t byteSize;
    std::int32_t deltaFrames;
    std::int32_t flags;
    char data[16];
};

constexpr std::int32_t kVstMidiType = 1;

struct VstMidiEvent {
    std::int32_t type;
    std::int32_t byteSize;
    std::int32_t deltaFrames;
    std::int32_t flags;
    std::int32_t noteLength;
    std::int32_t noteOffset;
    // The status byte comes first and a note's velocity third. Status 0x93 masked with 0xF0 gives
    // 0x90, a note-on, but velocity 0 makes it a note-off.
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

static_assert(sizeof(VstEvent) == 32 && sizeof(VstMidiEvent) == 32);

// sizeof covers only two pointers, so it says nothing about how long a host's list is; numEvents
// does.
struct VstEvents {
    std::int32_t numEvents;
    intptr reserved;
    VstEvent* events[2]; // really numEvents pointers
};

static_assert(offsetof(VstEvents, events) == 16);

// effEditGetRect hands out the address of such a rectangle, so it must outlive the call. An 800 x
// 600 editor is {0, 0, 600, 800}; 16-bit fields hold at most 32767.
struct ERect {
    std::int16_t top;
    std::int16_t left;
    std::int16_t bottom;
    std::int16_t right;
};

// Virtual keys passed in the value of effEditKeyDown.
enum VirtualKey : std::int32_t {
    VKEY_BACK = 1,
    VKEY_RETURN = 4,
    VKEY_ESCAPE = 6,
    VKEY_ENTER = 19,
    // The digits run without gaps up to VKEY_NUMPAD9, so a key minus 24 is its digit: 29 is 5.
    VKEY_NUMPAD0 = 24,
    VKEY_NUMPAD9 = 33,
    VKEY_ADD = 35,
    VKEY_SEPARATOR = 36,
    VKEY_SUBTRACT = 37,
    VKEY_DECIMAL = 38,
};

} // namespace vst

// The entry point's name and type, shared by the plug-in and the hosts that load it.
extern "C" {
typedef vst::AEffect* (*VstPluginMainProc)(vst::HostCallback hostCallback);
}
