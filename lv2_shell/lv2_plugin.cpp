/*
 * Adapts the host's port buffers, event sequence and state callbacks to the format-neutral
 * instance_. The host connects the ports first; each run then opens the feed sequence, converts
 * changed controls, reads events, processes the audio and closes the feed, in that order. Events
 * supply the tempo, dive triggers and editor requests, and the last of these steer what endFeed
 * sends back. save and restore exchange the program number and renamed names with the host's
 * store. Without a URID map mapped_ stays false, and events, feed and state are all skipped while
 * audio and controls still work.
 */
#include "lv2_shell/lv2_plugin.h"

#include "lv2_shell/uris.h"
#include "plugin/pass_through.h"
#include "plugin/programs.h"
#include "product/host_limits.h"

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace tavren::lv2 {

namespace {

// A host's block may be longer than the instance's frame count can say.
constexpr std::uint32_t kMaxFramesPerCall =
    static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());

// The offset is that of the atom's body, just past its header. An atom of another type, or one
// whose size is too small for its type, gives nothing rather than a zero that could pass for a
// value.
std::optional<double> atomNumber(const AtomReader& in, std::size_t offset, const LV2_Atom& atom,
                                 const MessageUrids& u) {
    if (atom.type == u.atomFloat) {
        float v = 0;
        if (atom.size >= sizeof(v) && in.read(offset, v)) return static_cast<double>(v);
    } else if (atom.type == u.atomDouble) {
        double v = 0;
        if (atom.size >= sizeof(v) && in.read(offset, v)) return v;
    } else if (atom.type == u.atomInt) {
        std::int32_t v = 0;
        if (atom.size >= sizeof(v) && in.read(offset, v)) return static_cast<double>(v);
    } else if (atom.type == u.atomLong) {
        std::int64_t v = 0;
        if (atom.size >= sizeof(v) && in.read(offset, v)) return static_cast<double>(v);
    }
    return std::nullopt;
}

// The tempo a time:Position object's body (at offset, size bytes) holds, if any.
std::optional<double> positionTempo(const AtomReader& in, std::size_t offset, std::size_t size,
                                    const Urids& u, const MessageUrids& atoms) {
    LV2_Atom_Object_Body object{};
    if (!in.read(offset, object) || object.otype != u.timePosition) return std::nullopt;
    std::optional<double> tempo;
    forEachProperty(in, offset, size, [&](LV2_URID key, std::size_t value, const LV2_Atom& atom) {
        // The first readable tempo wins. One of a type atomNumber does not take leaves tempo
        // empty, so a later property with the same key can still fill it.
        if (key == u.timeBeatsPerMinute && !tempo) tempo = atomNumber(in, value, atom, atoms);
    });
    return tempo;
}

// The renamed program names as saved: "<index>:<length>:<name>" one after the other, so that a
// name may hold any character.
std::string encodeNames(const PluginInstance& instance, const std::vector<std::string>& factory) {
    // With program 3 renamed to "Bass" and program 12 to "A:", the text is "3:4:Bass12:2:A:".
    // Names equal to their factory name are left out, so an instance without renames gives an
    // empty text.
    std::string text;
    for (int i = 0; i < instance.programCount(); ++i) {
        const std::string name = instance.programName(i);
        if (static_cast<std::size_t>(i) < factory.size() &&
            name == factory[static_cast<std::size_t>(i)])
            continue;
        text += std::to_string(i) + ':' + std::to_string(name.size()) + ':' + name;
    }
    return text;
}

// Reads a number up to the separator; false for anything else.
bool readCount(const char*& p, const char* end, std::size_t& value) {
    value = 0;
    const char* start = p;
    // Six digits at most, so the value stays below a million and cannot overflow. A seventh digit
    // is left unread and then fails the test for ':'.
    while (p < end && *p >= '0' && *p <= '9' && p - start < 6)
        value = value * 10 + static_cast<std::size_t>(*p++ - '0');
    if (p == start || p >= end || *p != ':') return false;
    ++p;
    return true;
}

// Reads back what encodeNames wrote. In "3:4:Bass12:2:A:" it takes index 3 and length 4, then four
// bytes for "Bass", and starts again at "12"; the length is what lets the ':' in "A:" through. The
// first malformed record ends the loop, and the names before it stay applied.
void decodeNames(const char* text, std::size_t size, PluginInstance& instance) {
    const char* p = text;
    const char* end = text + size;
    std::size_t index = 0;
    std::size_t length = 0;
    // The length comes from the saved state, so it is checked against the bytes left before any
    // are copied.
    while (p < end && readCount(p, end, index) && readCount(p, end, length) &&
           length <= static_cast<std::size_t>(end - p)) {
        instance.renameProgram(static_cast<int>(index), std::string(p, length));
        p += length;
    }
}

} // namespace

// LV2 offers the plug-in no way to say more: automation and the editor's size are the UI's
// business, through the ports and the UI's own features.
Lv2Plugin::Lv2Plugin(double sampleRate, const LV2_URID_Map* map)
    : instance_(
          HostLink{.context = this, .label = "LV2 Host", .tempoBpm = &Lv2Plugin::tempoFromEvents}),
      tempoBpm_(product::kDefaultTempoBpm) {
    instance_.setSampleRate(static_cast<float>(sampleRate));
    for (const ProgramRecord& program : buildFactoryPrograms())
        factoryNames_.push_back(program.name);
    // Fills the editor's copies now, since sendNames_ starts true and the first feed may already
    // send them.
    keepProgramNames();
    // One feed per editor frame's worth of audio, the first one at once.
    const double perFrame =
        static_cast<double>(instance_.sampleRate()) * EditorWindow::kTimerMs / 1000.0;
    framesPerFeed_ = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(perFrame));
    framesSinceFeed_ = framesPerFeed_;
    if (map == nullptr || map->map == nullptr) return;
    const auto id = [map](const char* uri) { return map->map(map->handle, uri); };
    urids_.midiEvent = id(LV2_MIDI__MidiEvent);
    urids_.timePosition = id(LV2_TIME__Position);
    urids_.timeBeatsPerMinute = id(LV2_TIME__beatsPerMinute);
    urids_.stateProgram = id(kStateProgramUri);
    urids_.stateProgramNames = id(kStateProgramNamesUri);
    messages_ = mapMessageUrids(*map);
    lv2_atom_forge_init(&forge_, const_cast<LV2_URID_Map*>(map));
    // Set last, once the URIDs and the forge are ready, because every use of either is behind this
    // flag.
    mapped_ = true;
}

double Lv2Plugin::tempoFromEvents(void* self) {
    return static_cast<Lv2Plugin*>(self)->tempoBpm_;
}

void Lv2Plugin::connectPort(std::uint32_t port, void* data) {
    // The control ports come first, so a port number below kParamCount is also the parameter's
    // index.
    if (port < static_cast<std::uint32_t>(kParamCount)) {
        controls_[port] = static_cast<const float*>(data);
        // Makes the next run convert the port even if the new buffer holds the same bits as the
        // old one.
        converted_[port] = false;
        return;
    }
    switch (port) {
    case kAudioInLeft:
    case kAudioInRight:
        audioIn_[port - kAudioInLeft] = static_cast<const float*>(data);
        break;
    case kAudioOutLeft:
    case kAudioOutRight:
        audioOut_[port - kAudioOutLeft] = static_cast<float*>(data);
        break;
    case kEventsIn:
        events_ = data;
        break;
    case kEditorFeedOut:
        feedOut_ = static_cast<LV2_Atom_Sequence*>(data);
        break;
    default:
        break;
    }
}

void Lv2Plugin::activate() {
    instance_.requestReset();
    // Every connected control is sent to the instance again in the first run after activation.
    converted_.fill(false);
}

void Lv2Plugin::readControls() {
    for (int i = 0; i < kParamCount; ++i) {
        const float* port = controls_[static_cast<std::size_t>(i)];
        if (port == nullptr) continue;
        // The port is read once, so the value converted and the one remembered are the same.
        // Comparing bits also settles NaN, which is unequal to itself as a float and would be
        // converted in every block.
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(*port);
        auto& last = convertedBits_[static_cast<std::size_t>(i)];
        auto& done = converted_[static_cast<std::size_t>(i)];
        if (done && bits == last) continue;
        instance_.setParameter(i, portToNormalised(i, std::bit_cast<float>(bits)));
        last = bits;
        done = true;
    }
}

void Lv2Plugin::readEvents() {
    if (events_ == nullptr || !mapped_) return;
    LV2_Atom sequence{};
    // The reader covers only the atom header at first; the sequence's own size widens it once the
    // type is known to be right.
    AtomReader in{static_cast<const std::uint8_t*>(events_), sizeof(LV2_Atom)};
    if (!in.read(0, sequence) || sequence.type != messages_.atomSequence) return;
    in.size = sizeof(LV2_Atom) + sequence.size;
    // An event is a 16-byte header and a body, padded to 8 bytes. With the first event at 16, a
    // 3-byte MIDI message has its body at 32 and the next event starts at 40.
    for (std::size_t p = sizeof(LV2_Atom_Sequence); p + sizeof(LV2_Atom_Event) <= in.size;) {
        LV2_Atom_Event event{};
        if (!in.read(p, event)) break;
        const std::size_t body = p + sizeof(event);
        // The loop condition keeps body within in.size, so this subtraction cannot wrap. An event
        // claiming more than is left ends the reading, as the place of the next one is unknown.
        if (event.body.size > in.size - body) break;
        if (event.body.type == urids_.midiEvent) {
            std::uint8_t message[3] = {};
            // The mask drops the channel, so 0x93 counts as a note-on just as 0x90 does. A note-on
            // with velocity 0 is MIDI's other form of note-off and must not start a dive.
            if (event.body.size >= 3 && in.read(body, message) &&
                (message[0] & 0xF0) == LV2_MIDI_MSG_NOTE_ON && message[2] != 0)
                instance_.engine().requestMidiDive();
        } else if (event.body.type == messages_.atomObject ||
                   event.body.type == messages_.atomBlank) {
            const std::optional<double> tempo =
                positionTempo(in, body, event.body.size, urids_, messages_);
            // A tempo out of range is the host's mistake; the dive keeps the last good one.
            if (tempo && product::tempoAccepted(*tempo)) tempoBpm_ = *tempo;
            applyEditorMessage(readEditorMessage(in, body, event.body.size, messages_));
        }
        p = body + paddedAtomSize(event.body.size);
    }
}

void Lv2Plugin::applyEditorMessage(const EditorMessage& message) {
    switch (message.request) {
    case EditorRequest::ChooseProgram:
        // The editor wrote the program's values into the ports itself; the state keeps the number.
        if (message.program >= 0 && message.program < instance_.programCount())
            program_.store(message.program, std::memory_order_relaxed);
        break;
    case EditorRequest::SlamDive:
        instance_.engine().requestEditorDive();
        break;
    case EditorRequest::ResetEngine:
        instance_.resetEngine();
        break;
    case EditorRequest::EditorOpened:
        // A new editor knows nothing yet: it gets the names and the feed in this very call.
        sendNames_.store(true, std::memory_order_relaxed);
        framesSinceFeed_ = framesPerFeed_;
        break;
    case EditorRequest::None:
        break;
    }
}

void Lv2Plugin::keepProgramNames() {
    for (std::size_t i = 0; i < programNames_.size(); ++i) {
        const std::string name = instance_.programName(static_cast<int>(i));
        ProgramNameText& text = programNames_[i];
        text.fill('\0');
        // One byte less than the array, so the zero fill leaves a terminator even when a long name
        // is cut.
        name.copy(text.data(), text.size() - 1);
    }
}

void Lv2Plugin::beginFeed(bool afterFault) {
    // Cleared before the early returns, so that endFeed does nothing when no sequence was opened.
    feedWriting_ = false;
    if (feedOut_ == nullptr || !mapped_) return;
    // The host says how much room the port has in the atom's size, before each call.
    if (!afterFault) feedCapacity_ = feedOut_->atom.size;
    // Without room for the empty sequence's header, nothing may be written at all. The capacity is
    // kept in a member because writing that header replaces the host's number in atom.size with
    // the size used, and a second start after a fault could not read it back.
    if (feedCapacity_ < sizeof(LV2_Atom_Sequence)) return;
    lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<std::uint8_t*>(feedOut_), feedCapacity_);
    feedWriting_ = lv2_atom_forge_sequence_head(&forge_, &feedFrame_, 0) != 0;
}

void Lv2Plugin::endFeed(std::uint32_t frames) {
    if (!feedWriting_) return;
    feedWriting_ = false;
    // Both terms are capped at framesPerFeed_, so a huge block cannot overflow the sum. If
    // framesPerFeed_ were 1600, blocks of 512 would count 512, 1024, 1536, then stop at 1600, and
    // the fourth would send a feed.
    framesSinceFeed_ =
        std::min(framesPerFeed_, framesSinceFeed_ + std::min(frames, framesPerFeed_));
    // The request is taken down before writing and put back if the names could not be written, so
    // the next run tries again.
    if (sendNames_.exchange(false, std::memory_order_relaxed) &&
        !writeProgramNames(forge_, messages_, programNames_))
        sendNames_.store(true, std::memory_order_relaxed);
    if (framesSinceFeed_ >= framesPerFeed_) {
        FeedStatus status;
        status.shieldTripped = instance_.shieldTripped();
        status.audioIdle = instance_.activity().idle.load(std::memory_order_relaxed);
        status.program = program_.load(std::memory_order_relaxed);
        status.sampleRateHz = instance_.sampleRate();
        // The count restarts only after a successful write; otherwise it stays full and the next
        // run retries.
        if (writeFeed(forge_, messages_, instance_.engine().analysis, status)) framesSinceFeed_ = 0;
    }
    lv2_atom_forge_pop(&forge_, &feedFrame_);
}

void Lv2Plugin::run(std::uint32_t frames) {
    // Comes before the check of the audio ports, so that the host finds a valid sequence in the
    // feed port even when an output is not connected.
    beginFeed(false);
    if (audioOut_[0] == nullptr || audioOut_[1] == nullptr) {
        endFeed(frames);
        return;
    }
    readControls();
    // Events are applied before any audio of the block, whatever their time stamp, so a note or
    // tempo change counts from the block's first frame.
    readEvents();
    for (std::uint32_t done = 0; done < frames;) {
        // The instance takes a signed 32-bit count. A block of 3,000,000,000 frames would run as
        // 2,147,483,647 and then 852,516,353.
        const std::uint32_t count = std::min(frames - done, kMaxFramesPerCall);
        float* outputs[2] = {audioOut_[0] + done, audioOut_[1] + done};
        // With either input missing the outputs get silence and the instance does not process at
        // all.
        if (audioIn_[0] == nullptr || audioIn_[1] == nullptr) {
            std::fill_n(outputs[0], count, 0.0f);
            std::fill_n(outputs[1], count, 0.0f);
        } else {
            float* inputs[2] = {const_cast<float*>(audioIn_[0]) + done,
                                const_cast<float*>(audioIn_[1]) + done};
            instance_.process(inputs, outputs, static_cast<std::int32_t>(count));
        }
        done += count;
    }
    endFeed(frames);
}

void Lv2Plugin::passThroughAfterFault(std::uint32_t frames) {
    // Tripped before the feed is written, because endFeed reads shieldTripped for the status it
    // sends.
    instance_.tripShield();
    // The editor learns of the trip from a feed in this very call, written anew over whatever
    // the fault left in the port.
    beginFeed(true);
    framesSinceFeed_ = framesPerFeed_;
    if (audioOut_[0] == nullptr || audioOut_[1] == nullptr) {
        endFeed(frames);
        return;
    }
    float* inputs[2] = {const_cast<float*>(audioIn_[0]), const_cast<float*>(audioIn_[1])};
    float* outputs[2] = {audioOut_[0], audioOut_[1]};
    const int inputCount = inputs[0] != nullptr && inputs[1] != nullptr ? 2 : 0;
    // Starts again at frame 0, overwriting whatever part of the block the faulted run had already
    // put out.
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t count = std::min(frames - done, kMaxFramesPerCall);
        passThrough(inputCount != 0 ? inputs : nullptr, inputCount, outputs, 2,
                    static_cast<std::int32_t>(count));
        // A missing input must stay null; advancing it would make a pointer that looks connected.
        for (float*& p : inputs)
            p = p != nullptr ? p + count : nullptr;
        for (float*& p : outputs)
            p += count;
        done += count;
    }
    endFeed(frames);
}

LV2_State_Status Lv2Plugin::save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    if (!mapped_) return LV2_STATE_ERR_NO_FEATURE;
    const std::int32_t program = program_.load(std::memory_order_relaxed);
    const std::uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    LV2_State_Status status =
        store(handle, urids_.stateProgram, &program, sizeof(program), messages_.atomInt, flags);
    if (status != LV2_STATE_SUCCESS) return status;
    // With no renames this is empty, and the state still gets a string of one zero byte.
    const std::string names = encodeNames(instance_, factoryNames_);
    // With the terminating zero, as an atom:String is stored.
    return store(handle, urids_.stateProgramNames, names.c_str(), names.size() + 1,
                 messages_.atomString, flags);
}

LV2_State_Status Lv2Plugin::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    if (!mapped_) return LV2_STATE_ERR_NO_FEATURE;
    std::size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    const void* value = retrieve(handle, urids_.stateProgram, &size, &type, &flags);
    // A missing value, or one of another type or size, leaves the current program as it is;
    // restore goes on to the names and still reports success.
    if (value != nullptr && type == messages_.atomInt && size == sizeof(std::int32_t)) {
        std::int32_t program = 0;
        // Copied bytewise, as nothing here ensures that the host's pointer is aligned for an
        // int32.
        std::memcpy(&program, value, sizeof(program));
        if (program >= 0 && program < instance_.programCount()) {
            instance_.markCurrentProgram(program);
            program_.store(program, std::memory_order_relaxed);
        }
    }
    // A state without names had none renamed: every program goes back to its factory name.
    for (std::size_t i = 0; i < factoryNames_.size(); ++i)
        instance_.renameProgram(static_cast<int>(i), factoryNames_[i]);
    // Read only after the factory names are back, since the text lists just the renamed programs
    // and would otherwise leave earlier renames in place.
    value = retrieve(handle, urids_.stateProgramNames, &size, &type, &flags);
    if (value != nullptr && type == messages_.atomString && size > 0) {
        const auto* text = static_cast<const char*>(value);
        // Stops at the terminating zero that save stored, or at size if the host's data has none.
        decodeNames(text, strnlen(text, size), instance_);
    }
    // Must follow the renaming: the feed sends these copies, not the instance's own names.
    keepProgramNames();
    sendNames_.store(true, std::memory_order_relaxed);
    return LV2_STATE_SUCCESS;
}

} // namespace tavren::lv2
