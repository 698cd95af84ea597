// The host shield seen from a host: the test build of the plug-in (TavrenGrindTestHooks) is
// loaded through its entry point, made to fault for real inside its callbacks, and watched
// through what the host gets back, the fault log on disk and the crash vault file.
#include "platform/library.h"
#include "tests/shield/log_entries.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_hooks_library.h"
#include "tools/host/hosted_plugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using tavren::host::HostedPlugin;
using tavren::test::ConfigHome;
using tavren::test::readFaultLog;

// The values cross to the test build as plain ints. disarmAll walks from the first to the last, so
// the sites must stay contiguous with getParameterSite at the end.
enum Site : int { engineSite = 0, dispatcherSite, setParameterSite, getParameterSite };
enum Kind : int {
    noFault = 0,
    accessViolation,
    integerDivideByZero,
    cppException,
    stackOverflow,
    illegalInstruction,
    breakpoint,
};

// The text is the whole Exception field that the log entry must show for this kind.
struct KindCase {
    Kind kind;
    const char* name;
    const char* text;
};

const KindCase kKinds[] = {
    {accessViolation, "access violation", "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)"},
    {integerDivideByZero, "integer division by zero", "0xC0000094 (INT_DIVIDE_BY_ZERO)"},
    {cppException, "C++ exception", "0xE06D7363 (CPP_EXCEPTION)"},
    {stackOverflow, "stack overflow", "0xC00000FD (STACK_OVERFLOW)"},
    {illegalInstruction, "illegal instruction", "0xC000001D (ILLEGAL_INSTRUCTION)"},
#if defined(__x86_64__)
    {breakpoint, "breakpoint", "0x80000003 (BREAKPOINT)"},
#endif
};

// The test build's extra exports.
struct Hooks {
    // A count of 0 faults on every pass through the site, 1 on a single pass. It takes no
    // instance, unlike the other hooks, so the fault isn't tied to one plug-in object.
    void (*arm)(int site, int kind, int count) = nullptr;
    void (*resetEngine)(vst::AEffect*) = nullptr;
    int (*shieldBypass)(vst::AEffect*) = nullptr;
    int (*sessionAvailable)(vst::AEffect*) = nullptr;
    void (*storeSession)(vst::AEffect*) = nullptr;
};

// Binds the exports once, on first use, and hands out the same table from then on.
const Hooks& hooks() {
    static const Hooks loaded = [] {
        Hooks h;
        void* library = tavren::test::openHooksLibrary(TAVREN_HOOKS_PLUGIN);
        tavren::test::bindHook(library, "tavrenTestArmFault", h.arm);
        tavren::test::bindHook(library, "tavrenTestResetEngine", h.resetEngine);
        tavren::test::bindHook(library, "tavrenTestShieldBypass", h.shieldBypass);
        tavren::test::bindHook(library, "tavrenTestSessionAvailable", h.sessionAvailable);
        tavren::test::bindHook(library, "tavrenTestStoreSession", h.storeSession);
        return h;
    }();
    return loaded;
}

// Armed faults belong to the library rather than to an instance, so they would carry over into the
// next test unless every site is cleared.
void disarmAll() {
    for (int site = engineSite; site <= getParameterSite; ++site)
        hooks().arm(site, noFault, 0);
}

constexpr int kFrames = 256;

// A stereo block: distinct, deterministic content per block number and channel.
struct Block {
    std::vector<float> left, right;
    // Number 0 gives a constant block of the fill value. Other numbers continue one signal: block
    // 1 covers t = 256 to 511, block 2 starts at t = 512. The same number gives the same samples
    // each time, so blocks can be compared exactly.
    explicit Block(int number = 0, float fill = 0.0f) : left(kFrames, fill), right(kFrames, fill) {
        if (number == 0) return;
        for (int n = 0; n < kFrames; ++n) {
            const double t = number * kFrames + n;
            left[static_cast<std::size_t>(n)] = static_cast<float>(0.5 * std::sin(t * 0.031));
            right[static_cast<std::size_t>(n)] = static_cast<float>(0.4 * std::cos(t * 0.017));
        }
    }
    float* channels[2] = {nullptr, nullptr};
    // Filled in at each call, because pointers stored earlier would still aim at the old buffers
    // once a Block had been copied.
    float** pointers() {
        channels[0] = left.data();
        channels[1] = right.data();
        return channels;
    }
};

// The sentinel shows whether a sample was written at all.
constexpr float kUnwritten = 9.0f;

// Writes both buffers to a file beside the test so a mismatch can be looked at.
bool sameAudio(const Block& got, const Block& expected, const std::string& name) {
    // Exact comparison, with no tolerance: a passed-through block must be the input itself, and
    // twins must agree sample for sample.
    if (got.left == expected.left && got.right == expected.right) return true;
    std::ofstream out("shield_" + name + ".txt");
    for (int n = 0; n < kFrames; ++n)
        out << n << ' ' << got.left[n] << ' ' << got.right[n] << ' ' << expected.left[n] << ' '
            << expected.right[n] << '\n';
    return false;
}

// Makes a case name usable as a file name: "C++ exception" becomes "C___exception".
std::string fileName(std::string text) {
    for (char& c : text)
        if (c == ' ' || c == '+') c = '_';
    return text;
}

// Gives each test one loaded plug-in and a config home. Tests that loop over cases call SetUp
// again to replace the plug-in after making a new home.
class ShieldPluginTest : public ::testing::Test {
protected:
    // Disarms before constructing, so that a fault left armed can't strike the new instance.
    void SetUp() override {
        disarmAll();
        plugin = std::make_unique<HostedPlugin>(TAVREN_HOOKS_PLUGIN);
        ASSERT_TRUE(plugin->loaded()) << plugin->error();
    }
    void TearDown() override { disarmAll(); }

    // The output starts at the sentinel value, so a block that the plug-in never wrote can't pass
    // for silence or for the input.
    Block process(int number, bool nullInputs = false) {
        Block input(number);
        Block output(0, kUnwritten);
        plugin->process(nullInputs ? nullptr : input.pointers(), output.pointers(), kFrames);
        return output;
    }
    bool bypassed() { return hooks().shieldBypass(plugin->effect()) != 0; }
    tavren::test::FaultLog log() { return readFaultLog(home.path()); }

    // Declared before the plug-in and so destroyed after it: the home is still there while the
    // instance shuts down.
    ConfigHome home;
    std::unique_ptr<HostedPlugin> plugin;
};

// Takes each kind of fault through the whole cycle, with and without input buffers: fault, bypass,
// reset into a second fault, then reset into normal work.
TEST_F(ShieldPluginTest, EngineFaultPassesTheBlockThroughLogsOnceAndBypasses) {
    for (const KindCase& c : kKinds) {
        for (const bool nullInputs : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (nullInputs ? ", null inputs" : ""));
            // Made before SetUp, so that the new instance is created with this home in place and
            // its log starts empty.
            ConfigHome caseHome;
            SetUp();
            process(1);
            // Armed for every block: a block that entered the engine again would fault again.
            hooks().arm(engineSite, c.kind, 0);

            const Block faulted = process(2, nullInputs);
            // The faulted block must come back as its input, or as silence when the host gave
            // none. The sentinel 9.0 in any sample would fail both.
            const Block expected = nullInputs ? Block(0, 0.0f) : Block(2);
            EXPECT_TRUE(sameAudio(faulted, expected, fileName(std::string("fault_") + c.name)));
            EXPECT_TRUE(bypassed());
            auto entries = readFaultLog(caseHome.path());
            ASSERT_TRUE(entries.whole) << entries.garbage;
            ASSERT_EQ(entries.entries.size(), 1u);
            EXPECT_EQ(entries.entries[0].component, "ProcessReplacing");
            EXPECT_EQ(entries.entries[0].exception, c.text);

            for (int number = 3; number < 6; ++number)
                EXPECT_TRUE(sameAudio(process(number), Block(number),
                                      fileName(std::string("bypassed_") + c.name)));
            // Still one entry after three more blocks although the fault is armed for each of
            // them, which shows that the bypass keeps them out of the engine.
            EXPECT_EQ(readFaultLog(caseHome.path()).entries.size(), 1u);

            // RESET ENGINE: the next block enters the engine again, which faults again.
            hooks().resetEngine(plugin->effect());
            EXPECT_FALSE(bypassed());
            process(6);
            EXPECT_TRUE(bypassed());
            EXPECT_EQ(readFaultLog(caseHome.path()).entries.size(), 2u);

            // Disarmed before the reset; otherwise block 7 would fault and set the bypass again.
            disarmAll();
            hooks().resetEngine(plugin->effect());
            process(7);
            EXPECT_FALSE(bypassed());
        }
    }
}

// The fault is armed for one pass only, so a bypass seen at the end is the one set by block 1 and
// not the result of a second fault. Suspend and resume, a program change, a new sample rate, a
// chunk round trip and a parameter change must all leave it set.
TEST_F(ShieldPluginTest, NothingButResetEngineClearsTheBypass) {
    hooks().arm(engineSite, accessViolation, 1);
    process(1);
    ASSERT_TRUE(bypassed());
    plugin->dispatch(vst::effMainsChanged, 0, 0);
    plugin->dispatch(vst::effMainsChanged, 0, 1);
    plugin->dispatch(vst::effSetProgram, 0, 4);
    plugin->dispatch(vst::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    plugin->setChunk(plugin->chunk());
    plugin->setParameter(0, 0.3f);
    EXPECT_TRUE(bypassed());
    EXPECT_TRUE(sameAudio(process(2), Block(2), "not_cleared"));
}

TEST_F(ShieldPluginTest, EngineResumesAfterResetWithItsStateAsItWas) {
    // A twin that never faulted gets the same blocks, less the faulted and bypassed ones; after
    // RESET ENGINE both must produce the same audio.
    HostedPlugin twin(TAVREN_HOOKS_PLUGIN);
    ASSERT_TRUE(twin.loaded()) << twin.error();
    for (HostedPlugin* p : {plugin.get(), &twin})
        p->dispatch(vst::effSetProgram, 0, 7);
    const auto processOn = [](HostedPlugin& p, int number) {
        Block input(number);
        Block output(0, kUnwritten);
        p.process(input.pointers(), output.pointers(), kFrames);
        return output;
    };
    for (int number = 1; number <= 3; ++number) {
        process(number);
        processOn(twin, number);
    }
    // Block 100 faults and block 101 is bypassed; the twin gets neither. Both engines have then
    // taken in blocks 1 to 3 only, so blocks 4 to 8 must match exactly. Any engine state moved by
    // the faulted block would show up here.
    hooks().arm(engineSite, accessViolation, 1);
    process(100);
    process(101);
    ASSERT_TRUE(bypassed());
    hooks().resetEngine(plugin->effect());
    for (int number = 4; number <= 8; ++number)
        EXPECT_TRUE(sameAudio(process(number), processOn(twin, number),
                              "resumed_" + std::to_string(number)));
}

// A fault in these callbacks must cost only that one call: a neutral answer, one log entry, no
// bypass, and an instance that goes on like one that never faulted.
TEST_F(ShieldPluginTest, OtherGuardsAnswerNeutrallyAndTheInstanceKeepsWorking) {
    struct Case {
        Site site;
        Kind kind;
        const char* component;
        const char* text;
    };
    const Case cases[] = {
        {dispatcherSite, accessViolation, "Dispatcher", "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)"},
        {dispatcherSite, stackOverflow, "Dispatcher", "0xC00000FD (STACK_OVERFLOW)"},
        {getParameterSite, integerDivideByZero, "GetParameter", "0xC0000094 (INT_DIVIDE_BY_ZERO)"},
        {getParameterSite, cppException, "GetParameter", "0xE06D7363 (CPP_EXCEPTION)"},
        {setParameterSite, accessViolation, "SetParameter",
         "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)"},
        {setParameterSite, illegalInstruction, "SetParameter", "0xC000001D (ILLEGAL_INSTRUCTION)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.component) + " " + c.text);
        ConfigHome caseHome;
        SetUp();
        // Set before arming, since these calls pass through the dispatcher and setParameter sites
        // and would use up the single fault. Program 3 and value 0.75 also differ from the neutral
        // answers, so a zero can only come from the fault.
        plugin->dispatch(vst::effSetProgram, 0, 3);
        plugin->setParameter(0, 0.75f);
        hooks().arm(c.site, c.kind, 1);
        switch (c.site) {
        case dispatcherSite:
            EXPECT_EQ(plugin->dispatch(vst::effGetProgram), 0);
            break;
        case getParameterSite:
            EXPECT_EQ(plugin->getParameter(0), 0.0f);
            break;
        case setParameterSite:
            plugin->setParameter(0, 0.25f);
            EXPECT_EQ(plugin->getParameter(0), 0.75f); // what was there before the fault stays
            break;
        default:
            break;
        }
        const auto entries = readFaultLog(caseHome.path());
        ASSERT_TRUE(entries.whole) << entries.garbage;
        ASSERT_EQ(entries.entries.size(), 1u);
        EXPECT_EQ(entries.entries[0].component, c.component);
        EXPECT_EQ(entries.entries[0].exception, c.text);

        EXPECT_FALSE(bypassed());
        // The same query that may have answered 0 now gives 3: the fault changed the answer, not
        // the stored program.
        EXPECT_EQ(plugin->dispatch(vst::effGetProgram), 3);
        plugin->setParameter(0, 0.25f);
        EXPECT_EQ(plugin->getParameter(0), 0.25f);
        // Still processed by the engine, exactly as an instance that never faulted.
        HostedPlugin twin(TAVREN_HOOKS_PLUGIN);
        ASSERT_TRUE(twin.loaded()) << twin.error();
        twin.dispatch(vst::effSetProgram, 0, 3);
        twin.setParameter(0, 0.25f);
        Block twinInput(1);
        Block twinOutput(0, kUnwritten);
        twin.process(twinInput.pointers(), twinOutput.pointers(), kFrames);
        EXPECT_TRUE(sameAudio(process(1), twinOutput, "after_" + std::string(c.component)));
        // Counted again at the end, to show that the calls after the fault logged nothing more.
        EXPECT_EQ(readFaultLog(caseHome.path()).entries.size(), 1u);
    }
}

// Two instances fault on two threads at nearly the same moment, 100 times over, to catch log
// entries that are torn or mixed.
TEST_F(ShieldPluginTest, ThreadsFaultingAtOnceLeaveOnlyWholeEntries) {
    HostedPlugin second(TAVREN_HOOKS_PLUGIN);
    ASSERT_TRUE(second.loaded()) << second.error();
    hooks().arm(getParameterSite, accessViolation, 0);
    hooks().arm(dispatcherSite, integerDivideByZero, 0);
    constexpr int kRounds = 100;
    std::atomic<int> arrived{0};
    // Starts both threads together in each round. The count only grows and each thread adds one
    // per round, so round 0 waits for 2 arrivals, round 1 for 4 and the last for 200. Neither
    // thread can get a round ahead.
    const auto rendezvous = [&](int round) {
        arrived.fetch_add(1);
        while (arrived.load() < 2 * (round + 1)) {
        }
    };
    std::thread audio([&] {
        for (int round = 0; round < kRounds; ++round) {
            rendezvous(round);
            plugin->getParameter(0);
        }
    });
    std::thread ui([&] {
        for (int round = 0; round < kRounds; ++round) {
            rendezvous(round);
            second.dispatch(vst::effGetProgram);
        }
    });
    audio.join();
    ui.join();
    disarmAll();

    const auto entries = log();
    ASSERT_TRUE(entries.whole) << entries.garbage;
    // Between 100 and 200 entries for 200 faults: when two meet, one may go unlogged, but on
    // average each round must leave at least one. What is written must be complete.
    EXPECT_GE(entries.entries.size(), static_cast<std::size_t>(kRounds));
    EXPECT_LE(entries.entries.size(), static_cast<std::size_t>(2 * kRounds));
    for (const auto& entry : entries.entries) {
        EXPECT_TRUE(entry.component == "GetParameter" || entry.component == "Dispatcher");
        // The component and the exception must belong together; a mix of the two threads' fields
        // would fail here even if the entry's form were right.
        EXPECT_EQ(entry.exception, entry.component == "GetParameter"
                                       ? "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)"
                                       : "0xC0000094 (INT_DIVIDE_BY_ZERO)");
    }
}

// Holds only the config home and no plug-in, because these tests prepare or inspect the session
// file around construction.
class CrashVaultPluginTest : public ::testing::Test {
protected:
    void TearDown() override { disarmAll(); }
    std::string sessionFile() const {
        return home.file("TavrenAudio/CrashVault/TavrenGrind_session.chnk");
    }
    ConfigHome home;
};

// Loading alone makes the vault folder but no session file, so a first start has nothing to offer.
TEST_F(CrashVaultPluginTest, ConstructionCreatesTheFoldersAndFindsNoSession) {
    HostedPlugin plugin(TAVREN_HOOKS_PLUGIN);
    ASSERT_TRUE(plugin.loaded()) << plugin.error();
    EXPECT_TRUE(tavren::test::fileExists(home.file("TavrenAudio/CrashVault")));
    EXPECT_FALSE(tavren::test::fileExists(sessionFile()));
    EXPECT_EQ(hooks().sessionAvailable(plugin.effect()), 0);
}

TEST_F(CrashVaultPluginTest, NewInstanceSeesASessionOfMoreThanSixteenBytes) {
    HostedPlugin first(TAVREN_HOOKS_PLUGIN); // makes the folders
    // The limit is tested from both sides: 16 bytes don't count as a session, 17 do. Each size
    // gets a new instance, which meets the file already in place when it is constructed.
    for (const auto& [bytes, available] : {std::pair{16, 0}, std::pair{17, 1}}) {
        tavren::test::writeFile(sessionFile(), std::string(static_cast<std::size_t>(bytes), 'x'));
        HostedPlugin plugin(TAVREN_HOOKS_PLUGIN);
        ASSERT_TRUE(plugin.loaded()) << plugin.error();
        EXPECT_EQ(hooks().sessionAvailable(plugin.effect()), available) << bytes << " bytes";
    }
}

// Storing must replace the file, not write over its start: the 400 bytes put there first would
// otherwise leave a tail of 'y' behind a shorter chunk.
TEST_F(CrashVaultPluginTest, StoredSessionIsExactlyTheChunkText) {
    HostedPlugin plugin(TAVREN_HOOKS_PLUGIN);
    ASSERT_TRUE(plugin.loaded()) << plugin.error();
    plugin.dispatch(vst::effSetProgram, 0, 12);
    plugin.setParameter(3, 0.125f);
    tavren::test::writeFile(sessionFile(), std::string(400, 'y')); // longer: must be replaced
    hooks().storeSession(plugin.effect());
    const std::string chunk = plugin.chunk();
    // Above the 16-byte limit, so the same instance must report the session as available after
    // storing it.
    ASSERT_GT(chunk.size(), 16u);
    EXPECT_EQ(tavren::test::readFile(sessionFile()), chunk);
    EXPECT_EQ(hooks().sessionAvailable(plugin.effect()), 1);
}

// With no per-user folder to write to, loading, storing a session and logging a fault must all
// pass without harm, and the audio must still come through.
TEST(CrashVaultWithoutFolderPluginTest, NoPerUserFolderNoFilesAndNoCrash) {
    const ConfigHome isolated;
    // Held by pointer so that it can be ended by hand before the checks.
    auto nowhere = std::make_unique<tavren::test::NoRoamingFolder>();
    // -1 is neither of the expected answers, so a plug-in that failed to load fails the checks
    // below instead of passing unnoticed.
    int availableAtStart = -1;
    int availableAfterStore = -1;
    Block output(0, kUnwritten);
    Block input(1);
    {
        // The inner scope destroys the plug-in while the folder is still away, so its shutdown is
        // covered too.
        HostedPlugin plugin(TAVREN_HOOKS_PLUGIN);
        // A plain test instead of an assertion: results are gathered here and judged after the
        // folder is back and the faults are disarmed.
        if (plugin.loaded()) {
            availableAtStart = hooks().sessionAvailable(plugin.effect());
            hooks().storeSession(plugin.effect());
            availableAfterStore = hooks().sessionAvailable(plugin.effect());
            hooks().arm(engineSite, accessViolation, 1);
            plugin.process(input.pointers(), output.pointers(), kFrames);
        }
    }
    nowhere.reset();
    disarmAll();
    EXPECT_EQ(availableAtStart, 0);
    EXPECT_EQ(availableAfterStore, 0);
    EXPECT_TRUE(sameAudio(output, Block(1), "no_folder_fault"));
    // Nothing may have been created in the isolated home either, neither by the store nor by the
    // fault.
    EXPECT_FALSE(tavren::test::fileExists(isolated.file("TavrenAudio")));
}

} // namespace
