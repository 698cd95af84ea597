// Hosts that call from several threads at once: the user-interface thread saving the session
// while another snapshots state for undo or autosave, program changes and chunk loads beside
// them, parameter reads and writes from anywhere, and an audio thread processing throughout.
#include "dsp/params.h"
#include "tools/host/hosted_plugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tavren::test {
namespace {

// Both knownStates and runWorker count programs with this, so each program a worker can select has
// its chunk recorded beforehand.
constexpr int kPrograms = 30;
constexpr int kBlockFrames = 128;

// The host's own writes go to one parameter only, so that every other value of a chunk must
// come from one whole state the plug-in was put into.
constexpr int kHostWrittenParam = Mix;

// A failed load is reported with EXPECT because a fatal ASSERT cannot be used in a function that
// returns a value; a caller that must stop checks loaded() itself, as the threaded test does.
std::unique_ptr<host::HostedPlugin> loadPlugin() {
    auto plugin = std::make_unique<host::HostedPlugin>(host::defaultPluginPath());
    EXPECT_TRUE(plugin->loaded()) << plugin->error();
    return plugin;
}

// The parts of a chunk: program number and the 26 value texts, or nothing when it does not parse.
struct ParsedChunk {
    std::string program;
    std::vector<std::string> values;
};

// Accepts the prefix, a program text, a colon and then numbers that each end in a comma, the last
// one included. On false, out may hold the parts read so far, so it counts as a whole state only
// after true.
bool parseChunk(const std::string& chunk, ParsedChunk& out) {
    const std::string prefix = "TAVRENGRIND_V1:";
    if (chunk.compare(0, prefix.size(), prefix) != 0) return false;
    const std::size_t colon = chunk.find(':', prefix.size());
    if (colon == std::string::npos) return false;
    out.program = chunk.substr(prefix.size(), colon - prefix.size());
    out.values.clear();
    std::size_t at = colon + 1;
    while (at < chunk.size()) {
        const std::size_t comma = chunk.find(',', at);
        if (comma == std::string::npos) return false;
        const std::string value = chunk.substr(at, comma - at);
        double number = 0.0;
        const auto read = std::from_chars(value.data(), value.data() + value.size(), number);
        // The number must use up the whole text between two commas: "0.5x" stops early and an
        // empty value reads nothing, and both fail. from_chars ignores the locale, so the point is
        // the decimal separator whatever the host has set.
        if (read.ec != std::errc() || read.ptr != value.data() + value.size()) return false;
        out.values.push_back(value);
        at = comma + 1;
    }
    return static_cast<int>(out.values.size()) == kParamCount;
}

// A chunk without the host-written value: the key a state is known by.
std::string stateKey(const ParsedChunk& parsed) {
    // Values are joined as text, so two states match only when their printed digits do. The chunk
    // must have parsed first, because the indexing below relies on kParamCount values being there.
    std::string key = parsed.program + ":";
    for (int i = 0; i < kParamCount; ++i)
        if (i != kHostWrittenParam) key += parsed.values[static_cast<std::size_t>(i)] + ",";
    return key;
}

// The chunks the threads load: each a whole state of its own, none equal to a program.
std::vector<std::string> loadableChunks() {
    std::vector<std::string> chunks;
    for (int k = 0; k < 4; ++k) {
        std::string text = "TAVRENGRIND_V1:" + std::to_string(k * 7) + ":";
        for (int i = 0; i < kParamCount; ++i) {
            // The modulo keeps every value below 1: i = 24 with k = 3 gives 888 + 303 + 13 = 1204,
            // which wraps to 204.
            const int thousandths = (i == Bypass) ? 0 : (37 * i + 101 * k + 13) % 1000;
            // Adding 1000 and dropping the first digit keeps the leading zeros: 13 becomes "1013",
            // then "013", and is written as "0.013000,".
            const std::string digits = std::to_string(1000 + thousandths).substr(1);
            text += "0." + digits + "000,";
        }
        chunks.push_back(text);
    }
    return chunks;
}

// Every state the threads can put an instance into, and every value the host-written parameter
// can hold.
struct KnownStates {
    // A state's key and its host-written value are looked up separately, because a write to
    // kHostWrittenParam can land on top of any program or loaded chunk.
    std::set<std::string> keys;
    std::set<std::string> hostWrittenValues;
};

// Puts one instance, on one thread, through each program, chunk and host value and records what it
// reports. The result is the reference for the workers' chunks, so a state that is added to
// runWorker must be added here too, or its chunks will count as unknown.
KnownStates knownStates(const std::vector<std::string>& chunks,
                        const std::vector<float>& hostValues) {
    KnownStates known;
    auto plugin = loadPlugin();
    const auto remember = [&](const std::string& chunk) {
        ParsedChunk parsed;
        EXPECT_TRUE(parseChunk(chunk, parsed)) << chunk;
        if (parsed.values.empty()) return;
        known.keys.insert(stateKey(parsed));
        known.hostWrittenValues.insert(parsed.values[kHostWrittenParam]);
    };
    for (int p = 0; p < kPrograms; ++p) {
        plugin->dispatch(vst::effSetProgram, 0, p);
        remember(plugin->chunk());
    }
    // The chunk is read back rather than recorded as it was loaded, so the key holds the text the
    // plug-in itself writes.
    for (const std::string& chunk : chunks) {
        EXPECT_TRUE(plugin->setChunk(chunk));
        remember(plugin->chunk());
    }
    // Only the written value is kept here; the rest of the chunk is still the last state loaded
    // above.
    for (const float value : hostValues) {
        plugin->setParameter(kHostWrittenParam, value);
        ParsedChunk parsed;
        EXPECT_TRUE(parseChunk(plugin->chunk(), parsed));
        if (!parsed.values.empty())
            known.hostWrittenValues.insert(parsed.values[kHostWrittenParam]);
    }
    return known;
}

// What one worker thread saw go wrong; checked on the test's thread afterwards.
struct WorkerFindings {
    int chunksTaken = 0;
    std::vector<std::string> unknownChunks;
    int heldChunksChanged = 0;
    int badParameterReads = 0;
};

// A chunk the host holds: the pointer the plug-in handed over and a copy of its bytes then.
struct HeldChunk {
    const char* data = nullptr;
    std::size_t size = 0;
    std::string copy;
};

// Runs one thread's mix of calls and writes what it sees only to its own findings. Each iteration
// picks an instance and one of six actions, so 240 iterations give 40 of each case and 80 chunks
// taken.
void runWorker(int worker, int iterations, const std::vector<host::HostedPlugin*>& instances,
               const std::vector<std::string>& chunks, const std::vector<float>& hostValues,
               const KnownStates& known, WorkerFindings& findings) {
    // One held chunk per instance, local to this thread, because a pointer is expected to last
    // until the same thread asks the same instance again.
    std::vector<HeldChunk> held(instances.size());
    for (int i = 0; i < iterations; ++i) {
        const std::size_t which = static_cast<std::size_t>(worker + i) % instances.size();
        host::HostedPlugin& plugin = *instances[which];
        HeldChunk& mine = held[which];
        // The factor 3 starts even workers at case 0 and odd ones at case 3, so all begin by
        // taking a chunk. This number and the one that picks the instance are odd or even
        // together: with two instances, cases 0, 2 and 4 go to the first and 1, 3 and 5 to the
        // second.
        switch ((worker * 3 + i) % 6) {
        case 0:
        case 3: {
            // The chunk taken last on this thread is still readable and unchanged, whatever
            // the other threads did with this and the other instances since.
            if (mine.data != nullptr && std::string(mine.data, mine.size) != mine.copy)
                ++findings.heldChunksChanged;
            void* data = nullptr;
            // This call ends the promise on the previous pointer, which is why the comparison
            // above comes first.
            const vst::intptr size = plugin.dispatch(vst::effGetChunk, 0, 0, &data);
            mine.data = static_cast<const char*>(data);
            // A result of zero or less becomes an empty copy, which does not parse and so is
            // recorded as unknown.
            mine.size = size > 0 ? static_cast<std::size_t>(size) : 0;
            mine.copy.assign(mine.data != nullptr ? mine.data : "", mine.size);
            ++findings.chunksTaken;
            ParsedChunk parsed;
            // The order matters: parsing must succeed before stateKey and the index into values
            // may run.
            if (!parseChunk(mine.copy, parsed) || known.keys.count(stateKey(parsed)) == 0 ||
                known.hostWrittenValues.count(parsed.values[kHostWrittenParam]) == 0)
                findings.unknownChunks.push_back(mine.copy);
            break;
        }
        case 1:
            // The factor 11 spreads the workers over the programs: worker 0 goes through 1, 7, 13,
            // 19 and 25 while worker 1 goes through 15, 21, 27, 3 and 9.
            plugin.dispatch(vst::effSetProgram, 0, (worker * 11 + i) % kPrograms);
            break;
        case 2: {
            const std::string& chunk = chunks[static_cast<std::size_t>(worker + i) % chunks.size()];
            plugin.setChunk(chunk);
            break;
        }
        case 4:
            plugin.setParameter(kHostWrittenParam,
                                hostValues[static_cast<std::size_t>(i) % hostValues.size()]);
            break;
        default: {
            const float value = plugin.getParameter(i % kParamCount);
            // Written as a negated range check so that NaN, which fails both comparisons, counts
            // as bad.
            if (!(value >= 0.0f && value <= 1.0f)) ++findings.badParameterReads;
            char name[64] = {};
            // The name is not compared with anything; the call is there to run beside the other
            // threads' program changes.
            plugin.dispatch(vst::effGetProgramName, 0, 0, name);
            break;
        }
        }
    }
    // The last chunk taken from each instance has no later turn in the loop to check it, so it is
    // checked here.
    for (HeldChunk& mine : held)
        if (mine.data != nullptr && std::string(mine.data, mine.size) != mine.copy)
            ++findings.heldChunksChanged;
}

struct ThreadCase {
    const char* name;
    int workers;
    int instances;
};

// GoogleTest finds this by its name and argument type and prints the case's name instead of its
// raw bytes.
void PrintTo(const ThreadCase& c, std::ostream* out) {
    *out << c.name;
}

class HostThreadsTest : public ::testing::TestWithParam<ThreadCase> {};

// The reference states are built first, then the audio thread starts, then the workers; findings
// are judged only after all threads have been joined.
TEST_P(HostThreadsTest, ChunksProgramsAndParametersFromSeveralThreadsWhileAudioRuns) {
    const ThreadCase c = GetParam();
    const std::vector<std::string> chunks = loadableChunks();
    const std::vector<float> hostValues = {0.125f, 0.5f, 0.875f};
    const KnownStates known = knownStates(chunks, hostValues);

    std::vector<std::unique_ptr<host::HostedPlugin>> owned;
    std::vector<host::HostedPlugin*> instances;
    for (int i = 0; i < c.instances; ++i) {
        owned.push_back(loadPlugin());
        // Stopping here is still harmless to the threads, as none has started; returning past a
        // running std::thread would end the process.
        ASSERT_TRUE(owned.back()->loaded());
        instances.push_back(owned.back().get());
        instances.back()->dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
        instances.back()->dispatch(vst::effMainsChanged, 0, 1);
    }

    std::atomic<bool> workersDone{false};
    std::atomic<int> blocks{0};
    // A plain bool is enough: only the audio thread touches it until audio.join() hands it back.
    bool outputFinite = true;
    std::thread audio([&] {
        std::vector<float> left(kBlockFrames), right(kBlockFrames), outL(kBlockFrames),
            outR(kBlockFrames);
        float* in[2] = {left.data(), right.data()};
        float* out[2] = {outL.data(), outR.data()};
        // At least four blocks run even if the workers finish first, which the check on blocks
        // below relies on.
        for (int block = 0; !workersDone.load() || block < 4; ++block) {
            for (int n = 0; n < kBlockFrames; ++n) {
                left[static_cast<std::size_t>(n)] =
                    0.5f * std::sin(0.05f * static_cast<float>(block * kBlockFrames + n));
                right[static_cast<std::size_t>(n)] = -left[static_cast<std::size_t>(n)];
            }
            // The instances share one pair of output buffers, so each one's output is checked
            // before the next overwrites it.
            for (host::HostedPlugin* plugin : instances) {
                plugin->process(in, out, kBlockFrames);
                for (int n = 0; n < kBlockFrames; ++n)
                    outputFinite = outputFinite &&
                                   std::isfinite(outL[static_cast<std::size_t>(n)]) &&
                                   std::isfinite(outR[static_cast<std::size_t>(n)]);
            }
            blocks.fetch_add(1);
        }
    });

    constexpr int kIterations = 240;
    // Sized before any worker starts, so the references handed out stay valid and each thread
    // writes to its own element without a lock.
    std::vector<WorkerFindings> findings(static_cast<std::size_t>(c.workers));
    std::vector<std::thread> workers;
    for (int w = 0; w < c.workers; ++w)
        workers.emplace_back([&, w] {
            runWorker(w, kIterations, instances, chunks, hostValues, known,
                      findings[static_cast<std::size_t>(w)]);
        });
    for (std::thread& t : workers)
        t.join();
    // Set only after the workers are joined, so audio runs beside them to the end; joining the
    // audio thread before this would wait forever.
    workersDone.store(true);
    audio.join();

    EXPECT_TRUE(outputFinite);
    EXPECT_GE(blocks.load(), 4);
    for (int w = 0; w < c.workers; ++w) {
        const WorkerFindings& f = findings[static_cast<std::size_t>(w)];
        SCOPED_TRACE("worker " + std::to_string(w));
        EXPECT_GT(f.chunksTaken, 0);
        EXPECT_EQ(f.heldChunksChanged, 0) << "a chunk changed while this thread still held it";
        EXPECT_EQ(f.badParameterReads, 0);
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(f.unknownChunks.empty())
            << f.unknownChunks.size()
            << " chunks of no state the instance was in, the first: " << f.unknownChunks.front();
    }
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Hosts, HostThreadsTest,
                         ::testing::Values(ThreadCase{"TwoThreadsOneInstance", 2, 1},
                                           ThreadCase{"FourThreadsOneInstance", 4, 1},
                                           ThreadCase{"TwoThreadsTwoInstances", 2, 2},
                                           ThreadCase{"FourThreadsTwoInstances", 4, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A host that gathers every instance's chunk before writing any: each pointer stays good until
// the same thread asks the same instance again.
TEST(HostChunks, EachInstancesChunkStaysValidWhileOthersAreTaken) {
    auto first = loadPlugin();
    auto second = loadPlugin();
    first->dispatch(vst::effSetProgram, 0, 4);
    second->dispatch(vst::effSetProgram, 0, 9);
    void* a = nullptr;
    void* b = nullptr;
    const vst::intptr sizeA = first->dispatch(vst::effGetChunk, 0, 0, &a);
    const std::string copyA(static_cast<const char*>(a), static_cast<std::size_t>(sizeA));
    const vst::intptr sizeB = second->dispatch(vst::effGetChunk, 0, 0, &b);
    std::string fromOtherThread;
    // The other thread asks the first instance while this thread still holds its pointer, and is
    // joined before the program change, so its chunk must equal copyA.
    std::thread other([&] { fromOtherThread = first->chunk(); });
    other.join();
    first->dispatch(vst::effSetProgram, 0, 12);
    EXPECT_EQ(std::string(static_cast<const char*>(a), static_cast<std::size_t>(sizeA)), copyA);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(copyA.rfind("TAVRENGRIND_V1:4:", 0), 0u);
    EXPECT_EQ(std::string(static_cast<const char*>(b), static_cast<std::size_t>(sizeB))
                  .rfind("TAVRENGRIND_V1:9:", 0),
              0u);
    EXPECT_EQ(fromOtherThread, copyA);
}

} // namespace
} // namespace tavren::test
