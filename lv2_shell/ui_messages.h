// The messages between the plug-in and its editor UI, as atom objects: the plug-in sends what
// the engine shows the editor (the feed) and the program names on its feed output port; the
// editor sends its requests (a chosen program, SLAM DIVE, RESET ENGINE, its own opening) to the
// event input port. The UI never touches the plug-in's memory; this is all they share.
#pragma once

#include "dsp/analysis_feed.h"
#include "lv2_shell/atom_reader.h"
#include "plugin/programs.h"

#include <lv2/atom/forge.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavren::lv2 {

struct MessageUrids {
    LV2_URID atomObject = 0;
    LV2_URID atomBlank = 0;
    LV2_URID atomInt = 0;
    LV2_URID atomLong = 0;
    LV2_URID atomFloat = 0;
    LV2_URID atomDouble = 0;
    LV2_URID atomBool = 0;
    LV2_URID atomVector = 0;
    LV2_URID atomTuple = 0;
    LV2_URID atomString = 0;
    LV2_URID atomSequence = 0;
    LV2_URID eventTransfer = 0;
    // Message types.
    LV2_URID feed = 0;
    LV2_URID programNames = 0;
    LV2_URID chooseProgram = 0;
    LV2_URID slamDive = 0;
    LV2_URID resetEngine = 0;
    LV2_URID editorOpened = 0;
    // Their properties.
    LV2_URID scopePre = 0;
    LV2_URID scopePost = 0;
    LV2_URID scopeWriteIndex = 0;
    LV2_URID peaks = 0;
    LV2_URID readouts = 0;
    LV2_URID gateOpen = 0;
    LV2_URID shieldTripped = 0;
    LV2_URID audioIdle = 0;
    LV2_URID program = 0;
    LV2_URID sampleRate = 0;
    LV2_URID names = 0;
};

MessageUrids mapMessageUrids(const LV2_URID_Map& map);

// What the feed carries beside the analysis feed's own fields.
struct FeedStatus {
    bool shieldTripped = false;
    bool audioIdle = true;
    std::int32_t program = 0;
    float sampleRateHz = 44100.0f;
};

// A program name as the plug-in keeps it for sending: at most 23 characters and a zero.
using ProgramNameText = std::array<char, ProgramRecord::kMaxNameLength + 1>;
inline constexpr std::size_t kProgramCount = 30;

// The most bytes one message takes in a sequence, its event header included: what the feed port
// asks the host for (with room for both at once) and what a writer checks before it starts.
std::size_t feedEventBytes();
std::size_t programNamesEventBytes();

// [audio-thread] Append one event at frame 0 to the sequence the forge is writing; nothing is
// written (false) when the rest of the host's buffer cannot hold all of it. No allocation.
bool writeFeed(LV2_Atom_Forge& forge, const MessageUrids& u, const AnalysisFeed& feed,
               const FeedStatus& status);
bool writeProgramNames(LV2_Atom_Forge& forge, const MessageUrids& u,
                       std::span<const ProgramNameText> names);

// The editor's requests, each one atom object; program is used by ChooseProgram only.
enum class EditorRequest { None, ChooseProgram, SlamDive, ResetEngine, EditorOpened };
struct EditorMessage {
    EditorRequest request = EditorRequest::None;
    std::int32_t program = 0;
};
// Writes the request as a whole atom (no sequence around it) into the forge's buffer, as the
// editor hands it to the host; false when the buffer is too small.
bool writeEditorMessage(LV2_Atom_Forge& forge, const MessageUrids& u, const EditorMessage& message);

// The request an object atom's body (at offset, size bytes, after its atom header) makes; None
// for anything else.
EditorMessage readEditorMessage(const AtomReader& in, std::size_t offset, std::size_t size,
                                const MessageUrids& u);

// What a message from the plug-in held, read into the editor's copy of the feed. in holds one
// whole atom (header and body), as a host passes it to the UI.
struct PluginMessage {
    bool feed = false;              // feed and status were filled in
    std::vector<std::string> names; // the program names, when the message carried them
};
PluginMessage readPluginMessage(const AtomReader& in, const MessageUrids& u, AnalysisFeed& feed,
                                FeedStatus& status);

} // namespace tavren::lv2
