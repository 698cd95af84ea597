/*
 * Packs the plug-in's feed and program names, and the editor's requests, into LV2 atom objects and
 * unpacks them at the other end. Both ends map the same URI strings through mapMessageUrids first,
 * so the numbers that mark types and properties agree within a host. The two event writers compare
 * a worst-case size with the room left before their first forge call, so an event goes in whole or
 * not at all. The feed reader checks a value's type and size before it stores it; one that does
 * not fit leaves the previous value standing.
 */
#include "lv2_shell/ui_messages.h"

#include "lv2_shell/uris.h"

#include <lv2/atom/atom.h>

#include <algorithm>
#include <cstring>

namespace tavren::lv2 {

namespace {

constexpr int kScopeLength = AnalysisFeed::kScopeLength;
// Peaks and readouts travel as bare vectors: writeFeed and readFeedProperty match the values by
// position alone, so their order must change in both together.
constexpr int kPeakCount = 4;    // in L, in R, out L, out R
constexpr int kReadoutCount = 4; // dive depth, dive shift, effective rate, quantiser bits
// A property added to writeFeed must also be counted in kFeedEventBytes, or the room check would
// pass for a buffer that is too small.
constexpr int kScalarCount = 6;  // write index, gate, shield, idle, program, sample rate

// LV2_Atom_Property_Body already includes the value's atom header, so only the value's body is
// added, rounded up to the eight-byte step of atoms. A four-byte scalar takes 16 + 8 = 24 bytes.
constexpr std::size_t propertyBytes(std::size_t body) {
    return sizeof(LV2_Atom_Property_Body) + paddedAtomSize(body);
}
// For the four peaks this is 8 + 4 * 4 = 24 bytes, and 40 as a property.
constexpr std::size_t vectorBytes(int count) {
    return sizeof(LV2_Atom_Vector_Body) + sizeof(float) * static_cast<std::size_t>(count);
}
constexpr std::size_t kObjectEventBytes = sizeof(LV2_Atom_Event) + sizeof(LV2_Atom_Object_Body);

constexpr std::size_t kFeedEventBytes =
    kObjectEventBytes + 2 * propertyBytes(vectorBytes(kScopeLength)) +
    propertyBytes(vectorBytes(kPeakCount)) + propertyBytes(vectorBytes(kReadoutCount)) +
    kScalarCount * propertyBytes(sizeof(std::int32_t));

// The worst case is all 30 names at full length: 24 bytes for the event and object, 16 for the
// property with the tuple's header, and 30 * (8 + 24) for the strings, 1000 bytes together.
constexpr std::size_t kNamesEventBytes =
    kObjectEventBytes + sizeof(LV2_Atom_Property_Body) +
    kProgramCount * (sizeof(LV2_Atom) + paddedAtomSize(sizeof(ProgramNameText)));

// The offset is compared with the size before the subtraction, which is unsigned and would wrap to
// a huge number. A forge without a buffer of its own, such as one that writes to a sink, counts as
// having no room.
bool room(const LV2_Atom_Forge& forge, std::size_t bytes) {
    return forge.buf != nullptr && forge.offset <= forge.size && forge.size - forge.offset >= bytes;
}

// Relaxed order keeps each float whole but ties none to another, so the values in one feed may
// stem from slightly different moments.
float relaxed(const std::atomic<float>& value) {
    return value.load(std::memory_order_relaxed);
}

template <std::size_t N>
void vectorProperty(LV2_Atom_Forge& forge, const MessageUrids& u, LV2_URID key,
                    const std::array<float, N>& values) {
    lv2_atom_forge_key(&forge, key);
    lv2_atom_forge_vector(&forge, sizeof(float), u.atomFloat, N, values.data());
}

// The floats of a vector atom of floats, at most values.size(); false for any other atom.
template <std::size_t N>
bool readVector(const AtomReader& in, std::size_t offset, const LV2_Atom& atom,
                const MessageUrids& u, std::array<float, N>& values) {
    LV2_Atom_Vector_Body body{};
    // The size test must come before the subtraction below, which would wrap for an atom shorter
    // than a vector header.
    if (atom.type != u.atomVector || atom.size < sizeof(body) || !in.read(offset, body) ||
        body.child_type != u.atomFloat || body.child_size != sizeof(float))
        return false;
    const std::size_t count = std::min<std::size_t>(N, (atom.size - sizeof(body)) / sizeof(float));
    for (std::size_t i = 0; i < count; ++i)
        if (!in.read(offset + sizeof(body) + i * sizeof(float), values[i])) return false;
    // A vector that is too short fails although part of values is already filled, so callers read
    // into a local array first. For four peaks, three floats are refused; of five, the first four
    // are used.
    return count == N;
}

// Bool is accepted beside Int because LV2 stores both as a 32-bit integer; the flags that
// writeFeed sends as Bool come through here.
std::optional<std::int32_t> readInt(const AtomReader& in, std::size_t offset, const LV2_Atom& atom,
                                    const MessageUrids& u) {
    std::int32_t value = 0;
    if ((atom.type != u.atomInt && atom.type != u.atomBool) || atom.size < sizeof(value) ||
        !in.read(offset, value))
        return std::nullopt;
    return value;
}

std::optional<float> readFloat(const AtomReader& in, std::size_t offset, const LV2_Atom& atom,
                               const MessageUrids& u) {
    float value = 0;
    if (atom.type != u.atomFloat || atom.size < sizeof(value) || !in.read(offset, value))
        return std::nullopt;
    return value;
}

// Stores one property of the feed. Vectors are read whole into a local array before anything
// reaches feed, so a malformed one changes nothing. An unknown key falls through to the integer
// branch and is dropped there.
void readFeedProperty(const AtomReader& in, LV2_URID key, std::size_t value, const LV2_Atom& atom,
                      const MessageUrids& u, AnalysisFeed& feed, FeedStatus& status) {
    const auto store = [](std::atomic<float>& to, float v) {
        to.store(v, std::memory_order_relaxed);
    };
    if (key == u.scopePre || key == u.scopePost) {
        std::array<float, kScopeLength> scope{};
        if (!readVector(in, value, atom, u, scope)) return;
        auto& ring = key == u.scopePre ? feed.scopePre : feed.scopePost;
        for (std::size_t i = 0; i < scope.size(); ++i)
            store(ring[i], scope[i]);
    } else if (key == u.peaks) {
        std::array<float, kPeakCount> peaks{};
        if (!readVector(in, value, atom, u, peaks)) return;
        store(feed.peakInL, peaks[0]);
        store(feed.peakInR, peaks[1]);
        store(feed.peakOutL, peaks[2]);
        store(feed.peakOutR, peaks[3]);
    } else if (key == u.readouts) {
        std::array<float, kReadoutCount> shown{};
        if (!readVector(in, value, atom, u, shown)) return;
        store(feed.diveDepthShown, shown[0]);
        store(feed.diveShiftShown, shown[1]);
        store(feed.effectiveRateShown, shown[2]);
        store(feed.quantBitsShown, shown[3]);
    } else if (key == u.sampleRate) {
        if (const auto rate = readFloat(in, value, atom, u)) status.sampleRateHz = *rate;
    } else if (const auto number = readInt(in, value, atom, u)) {
        // The write index is clamped so that it stays a valid position in the scope rings. The
        // program number is kept as sent; Lv2Ui::readFeedPort checks its range before it uses it.
        if (key == u.scopeWriteIndex)
            feed.scopeWriteIndex.store(std::clamp(*number, 0, kScopeLength - 1),
                                       std::memory_order_relaxed);
        else if (key == u.gateOpen)
            feed.gateOpenShown.store(*number != 0 ? 1 : 0, std::memory_order_relaxed);
        else if (key == u.shieldTripped)
            status.shieldTripped = *number != 0;
        else if (key == u.audioIdle)
            status.audioIdle = *number != 0;
        else if (key == u.program)
            status.program = *number;
    }
}

// Walks the tuple's strings up to kProgramCount and stops at the first item that is malformed or
// no string. Stopping, not skipping, matters: the UI assigns names by position, so a skipped item
// would shift the later ones to wrong programs.
std::vector<std::string> readNames(const AtomReader& in, std::size_t offset, const LV2_Atom& atom,
                                   const MessageUrids& u) {
    std::vector<std::string> names;
    if (atom.type != u.atomTuple) return names;
    const std::size_t end = offset + atom.size;
    for (std::size_t p = offset; p + sizeof(LV2_Atom) <= end && names.size() < kProgramCount;) {
        LV2_Atom item{};
        // The loop condition guarantees that end - p covers the item's header, so this subtraction
        // cannot wrap.
        if (!in.read(p, item) || item.size > end - p - sizeof(item)) break;
        if (item.type != u.atomString) break;
        // The length is bounded by the item's size as well as the name limit, so the text need not
        // end in a zero.
        const auto* text = reinterpret_cast<const char*>(in.bytes + p + sizeof(item));
        names.emplace_back(
            text, strnlen(text, std::min<std::size_t>(item.size, ProgramRecord::kMaxNameLength)));
        // The next item starts on an eight-byte boundary: a five-letter name has size 6 with its
        // zero, so p moves by 8 + 8 = 16.
        p += sizeof(item) + paddedAtomSize(item.size);
    }
    return names;
}

} // namespace

MessageUrids mapMessageUrids(const LV2_URID_Map& map) {
    const auto id = [&map](const char* uri) { return map.map(map.handle, uri); };
    // The joined string is a temporary that lives until the map call returns, long enough for the
    // host to look it up.
    const auto own = [&id](const char* name) {
        return id((std::string(kMessageUriPrefix) + name).c_str());
    };
    MessageUrids u;
    u.atomObject = id(LV2_ATOM__Object);
    u.atomBlank = id(LV2_ATOM__Blank);
    u.atomInt = id(LV2_ATOM__Int);
    u.atomLong = id(LV2_ATOM__Long);
    u.atomFloat = id(LV2_ATOM__Float);
    u.atomDouble = id(LV2_ATOM__Double);
    u.atomBool = id(LV2_ATOM__Bool);
    u.atomVector = id(LV2_ATOM__Vector);
    u.atomTuple = id(LV2_ATOM__Tuple);
    u.atomString = id(LV2_ATOM__String);
    u.atomSequence = id(LV2_ATOM__Sequence);
    u.eventTransfer = id(LV2_ATOM__eventTransfer);
    u.feed = own("Feed");
    // Case matters in these names: this message type differs from the state key
    // kStateProgramNamesUri only in its capital P.
    u.programNames = own("ProgramNames");
    u.chooseProgram = own("ChooseProgram");
    u.slamDive = own("SlamDive");
    u.resetEngine = own("ResetEngine");
    u.editorOpened = own("EditorOpened");
    u.scopePre = own("scopePre");
    u.scopePost = own("scopePost");
    u.scopeWriteIndex = own("scopeWriteIndex");
    u.peaks = own("peaks");
    u.readouts = own("readouts");
    u.gateOpen = own("gateOpen");
    u.shieldTripped = own("shieldTripped");
    u.audioIdle = own("audioIdle");
    u.program = own("program");
    u.sampleRate = own("sampleRate");
    u.names = own("names");
    return u;
}

std::size_t feedEventBytes() {
    return kFeedEventBytes;
}

std::size_t programNamesEventBytes() {
    return kNamesEventBytes;
}

bool writeFeed(LV2_Atom_Forge& forge, const MessageUrids& u, const AnalysisFeed& feed,
               const FeedStatus& status) {
    // With the full size secured here, the results of the forge calls below need no check.
    if (!room(forge, kFeedEventBytes)) return false;
    // The forge copies a vector from plain contiguous floats, so the atomics are first loaded into
    // arrays on the stack, which also avoids allocation.
    std::array<float, kScopeLength> pre{};
    std::array<float, kScopeLength> post{};
    for (std::size_t i = 0; i < pre.size(); ++i) {
        pre[i] = relaxed(feed.scopePre[i]);
        post[i] = relaxed(feed.scopePost[i]);
    }
    const std::array<float, kPeakCount> peaks{relaxed(feed.peakInL), relaxed(feed.peakInR),
                                              relaxed(feed.peakOutL), relaxed(feed.peakOutR)};
    const std::array<float, kReadoutCount> shown{
        relaxed(feed.diveDepthShown), relaxed(feed.diveShiftShown),
        relaxed(feed.effectiveRateShown), relaxed(feed.quantBitsShown)};
    LV2_Atom_Forge_Frame frame;
    // The time stamp must come directly before the object: in a sequence, the two together form
    // one event.
    lv2_atom_forge_frame_time(&forge, 0);
    lv2_atom_forge_object(&forge, &frame, 0, u.feed);
    vectorProperty(forge, u, u.scopePre, pre);
    vectorProperty(forge, u, u.scopePost, post);
    lv2_atom_forge_key(&forge, u.scopeWriteIndex);
    lv2_atom_forge_int(&forge, feed.scopeWriteIndex.load(std::memory_order_relaxed));
    vectorProperty(forge, u, u.peaks, peaks);
    vectorProperty(forge, u, u.readouts, shown);
    lv2_atom_forge_key(&forge, u.gateOpen);
    lv2_atom_forge_bool(&forge, feed.gateOpenShown.load(std::memory_order_relaxed) != 0);
    lv2_atom_forge_key(&forge, u.shieldTripped);
    lv2_atom_forge_bool(&forge, status.shieldTripped);
    lv2_atom_forge_key(&forge, u.audioIdle);
    lv2_atom_forge_bool(&forge, status.audioIdle);
    lv2_atom_forge_key(&forge, u.program);
    lv2_atom_forge_int(&forge, status.program);
    lv2_atom_forge_key(&forge, u.sampleRate);
    lv2_atom_forge_float(&forge, status.sampleRateHz);
    // Closing the frame makes the enclosing sequence current again, so the caller can append
    // another event.
    lv2_atom_forge_pop(&forge, &frame);
    return true;
}

bool writeProgramNames(LV2_Atom_Forge& forge, const MessageUrids& u,
                       std::span<const ProgramNameText> names) {
    // Room for all 30 names is asked even when fewer are passed. More than 30 are refused, as the
    // size would no longer cover them.
    if (names.size() > kProgramCount || !room(forge, kNamesEventBytes)) return false;
    LV2_Atom_Forge_Frame object;
    LV2_Atom_Forge_Frame tuple;
    lv2_atom_forge_frame_time(&forge, 0);
    lv2_atom_forge_object(&forge, &object, 0, u.programNames);
    lv2_atom_forge_key(&forge, u.names);
    lv2_atom_forge_tuple(&forge, &tuple);
    for (const ProgramNameText& name : names)
        lv2_atom_forge_string(&forge, name.data(),
                              static_cast<std::uint32_t>(strnlen(name.data(), name.size() - 1)));
    // Frames close in the reverse of their opening order, the inner tuple before the object.
    lv2_atom_forge_pop(&forge, &tuple);
    lv2_atom_forge_pop(&forge, &object);
    return true;
}

// A program choice takes 16 bytes for the header and object, 8 for the key and 16 for the padded
// integer: 40 in all. The other requests have no property and take 16.
bool writeEditorMessage(LV2_Atom_Forge& forge, const MessageUrids& u,
                        const EditorMessage& message) {
    LV2_URID type = 0;
    switch (message.request) {
    case EditorRequest::ChooseProgram:
        type = u.chooseProgram;
        break;
    case EditorRequest::SlamDive:
        type = u.slamDive;
        break;
    case EditorRequest::ResetEngine:
        type = u.resetEngine;
        break;
    case EditorRequest::EditorOpened:
        type = u.editorOpened;
        break;
    case EditorRequest::None:
        return false;
    }
    LV2_Atom_Forge_Frame frame;
    if (lv2_atom_forge_object(&forge, &frame, 0, type) == 0) return false;
    bool written = true;
    // A small buffer can hold the object but not its property, so both results count. The frame is
    // closed either way.
    if (message.request == EditorRequest::ChooseProgram)
        written = lv2_atom_forge_key(&forge, u.program) != 0 &&
                  lv2_atom_forge_int(&forge, message.program) != 0;
    lv2_atom_forge_pop(&forge, &frame);
    return written;
}

EditorMessage readEditorMessage(const AtomReader& in, std::size_t offset, std::size_t size,
                                const MessageUrids& u) {
    LV2_Atom_Object_Body object{};
    if (!in.read(offset, object)) return {};
    EditorMessage message;
    if (object.otype == u.slamDive) {
        message.request = EditorRequest::SlamDive;
    } else if (object.otype == u.resetEngine) {
        message.request = EditorRequest::ResetEngine;
    } else if (object.otype == u.editorOpened) {
        message.request = EditorRequest::EditorOpened;
    } else if (object.otype == u.chooseProgram) {
        // The request is set only once an integer program number is found, so a choice without one
        // stays None. The number is passed on as sent; its range is for the caller to check.
        forEachProperty(in, offset, size,
                        [&](LV2_URID key, std::size_t value, const LV2_Atom& atom) {
                            if (key != u.program) return;
                            if (const auto program = readInt(in, value, atom, u)) {
                                message.request = EditorRequest::ChooseProgram;
                                message.program = *program;
                            }
                        });
    }
    return message;
}

// Returns an empty message for anything but a well-formed object. For a feed, the flag tells only
// that the type matched: properties absent from the message keep their earlier values in feed and
// status.
PluginMessage readPluginMessage(const AtomReader& in, const MessageUrids& u, AnalysisFeed& feed,
                                FeedStatus& status) {
    PluginMessage message;
    LV2_Atom atom{};
    LV2_Atom_Object_Body object{};
    // The header is read first because in.size - sizeof(atom) would wrap for a shorter buffer.
    // Blank is LV2's deprecated object type with the same body layout, so it is accepted too.
    if (!in.read(0, atom) || (atom.type != u.atomObject && atom.type != u.atomBlank) ||
        atom.size > in.size - sizeof(atom) || !in.read(sizeof(atom), object))
        return message;
    const std::size_t body = sizeof(atom);
    if (object.otype == u.feed) {
        message.feed = true;
        forEachProperty(in, body, atom.size,
                        [&](LV2_URID key, std::size_t value, const LV2_Atom& a) {
                            readFeedProperty(in, key, value, a, u, feed, status);
                        });
    } else if (object.otype == u.programNames) {
        forEachProperty(in, body, atom.size,
                        [&](LV2_URID key, std::size_t value, const LV2_Atom& a) {
                            if (key == u.names) message.names = readNames(in, value, a, u);
                        });
    }
    return message;
}

} // namespace tavren::lv2
