// The fault log file as written by logFault: its exact entry, where it goes, and that it stays
// whole when several threads fault at once.
#include "shield/fault_log.h"

#include "platform/clock.h"

#include "tests/shield/log_entries.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using tavren::shield::FaultRecord;
using tavren::shield::logFault;
using tavren::test::ConfigHome;
using tavren::test::readFaultLog;

class FaultLogTest : public ::testing::Test {
protected:
    ConfigHome home;
    std::string logPath() const { return tavren::test::faultLogPath(home.path()); }
};

// The expected text is a regular expression, because the time in the first line varies; this is
// why brackets, parentheses and full stops are escaped. The address is padded to 16 hex digits, so
// 0x7f12ab00cd34 gets four leading zeros, and thread 48879 appears in decimal and as 0xBEEF.
TEST_F(FaultLogTest, EntryIsTheSevenLinesAndCreatesItsFolders) {
    ASSERT_FALSE(tavren::test::fileExists(home.file("TavrenAudio")));
    FaultRecord fault;
    fault.code = 0xC0000005u;
    fault.address = 0x7f12ab00cd34u;
    fault.threadId = 48879;
    logFault("ProcessReplacing", &fault);

    const std::string text = tavren::test::readFile(logPath());
    const std::string expected = tavren::test::withSystemLineEnds(
        "\\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\] \\[TAVREN HOST SHIELD ACTIVE\\]\n"
        "  Plugin:    TavrenGrind\n"
        "  Component: ProcessReplacing\n"
        "  Exception: 0xC0000005 \\(EXCEPTION_ACCESS_VIOLATION\\)\n"
        "  Address:   0x00007F12AB00CD34\n"
        "  Thread ID: 48879 \\(0xBEEF\\)\n"
        "  Action:    DAW SHIELDED\\. Auto-bypassed cleanly without host crash\\.\n\n");
    EXPECT_TRUE(tavren::test::matchesWhole(text, expected)) << text;
}

// The text of local time at a moment, in the log's own format, which sorts as time does.
std::string localTimeText(std::time_t t) {
    std::tm local{};
    // The empty text sorts before any logged time, so a failed conversion makes the upper bound of
    // the time test fail rather than pass unnoticed.
    if (!tavren::platform::localTime(t, local)) return {};
    char text[32] = {};
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

TEST_F(FaultLogTest, TimeIsLocalTimeNow) {
    FaultRecord fault;
    // The clock is read on both sides of the call, and the logged time must lie between the two.
    // The bounds are inclusive because the text has whole seconds, and all three are often the
    // same.
    const std::time_t before = std::time(nullptr);
    logFault("Dispatcher", &fault);
    const std::time_t after = std::time(nullptr);
    const auto log = readFaultLog(home.path());
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_GE(log.entries[0].time, localTimeText(before));
    EXPECT_LE(log.entries[0].time, localTimeText(after));
}

TEST_F(FaultLogTest, EntriesAreAppendedWithTheirOwnComponentAndText) {
    struct Case {
        const char* component;
        std::uint32_t code;
        // Differs from component only where that is null: such a fault is logged as "Unknown".
        const char* component_logged;
        const char* text;
    };
    // A known code is logged with its number and name. 0xC0000007 stands for the codes without a
    // name, whose text is UNKNOWN_EXCEPTION alone.
    const Case cases[] = {
        {"Dispatcher", 0xC0000094u, "Dispatcher", "0xC0000094 (INT_DIVIDE_BY_ZERO)"},
        {nullptr, 0xC00000FDu, "Unknown", "0xC00000FD (STACK_OVERFLOW)"},
        {"GetParameter", 0xC0000007u, "GetParameter", "UNKNOWN_EXCEPTION"},
        {"SetParameter", 0xE06D7363u, "SetParameter", "0xE06D7363 (CPP_EXCEPTION)"},
        {"WndProc", 0x80000003u, "WndProc", "0x80000003 (BREAKPOINT)"},
    };
    for (const Case& c : cases) {
        FaultRecord fault;
        fault.code = c.code;
        logFault(c.component, &fault);
    }
    const auto log = readFaultLog(home.path());
    // These two checks end the test on failure, since the loop below indexes entries by the number
    // of cases and a damaged or short log would be read past its end.
    ASSERT_TRUE(log.whole) << log.garbage;
    ASSERT_EQ(log.entries.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(log.entries[i].component, cases[i].component_logged);
        EXPECT_EQ(log.entries[i].exception, cases[i].text);
    }
}

// A null record is refused before the log is created, unlike a null component, which still gives
// an entry.
TEST_F(FaultLogTest, MissingFaultWritesNothing) {
    logFault("Dispatcher", nullptr);
    EXPECT_FALSE(tavren::test::fileExists(logPath()));
}

TEST(FaultLogWithoutFolder, NoPerUserFolderMeansNoEntryAndNoCrash) {
    const ConfigHome isolated; // restored afterwards
    FaultRecord fault;
    {
        // While nowhere lives there is no folder to log to, and logFault must simply return.
        // Exactly one entry at the end shows both that the second call found the folder again and
        // that the first fault was not kept back and written later.
        const tavren::test::NoRoamingFolder nowhere;
        logFault("Dispatcher", &fault);
    }
    EXPECT_FALSE(tavren::test::fileExists(tavren::test::faultLogPath(isolated.path())));
    // The writer is free again afterwards.
    logFault("Dispatcher", &fault);
    EXPECT_EQ(readFaultLog(isolated.path()).entries.size(), 1u);
}

// The first call faults while its entry is being made and must still return here. The second
// proves that it let go of the writer, and the single whole entry that nothing half-written from
// the first reached the file.
TEST_F(FaultLogTest, FaultInsideTheWriterIsDiscardedAndTheLogStaysUsable) {
    FaultRecord fault;
    // The component text lies at an address nobody may read: the writer faults on it.
    logFault(reinterpret_cast<const char*>(std::uintptr_t{16}), &fault);
    logFault("Dispatcher", &fault);
    const auto log = readFaultLog(home.path());
    ASSERT_TRUE(log.whole) << log.garbage;
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].component, "Dispatcher");
}

TEST_F(FaultLogTest, SimultaneousFaultsLeaveOnlyWholeUnmixedEntries) {
    // Every thread logs under its own component, address and thread id; an entry that mixes
    // two threads' values shows the shared buffers were written by two writers at once.
    constexpr int kThreads = 4;
    constexpr int kFaultsPerThread = 300;
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    // Declared outside the threads and alive until they are joined, since each thread passes a
    // pointer into its string to logFault.
    const std::string components[kThreads] = {"T0", "T1", "T2", "T3"};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            // Spins until all threads have arrived, so that they begin logging together. Without
            // it the first could be finished before the last has started, and the writers would
            // hardly meet.
            while (ready.load() < kThreads) {
            }
            FaultRecord fault;
            fault.code = 0xC0000005u;
            // Address and thread id are both the thread's index, which also ends its component
            // name: thread 2 logs "T2", address 2 and id 2. Values from two threads in one entry
            // therefore disagree.
            fault.address = static_cast<std::uintptr_t>(t);
            fault.threadId = static_cast<std::uint64_t>(t);
            for (int i = 0; i < kFaultsPerThread; ++i)
                logFault(components[t].c_str(), &fault);
        });
    // All writers must be done before the log is read, or an entry still being written could look
    // damaged.
    for (std::thread& thread : threads)
        thread.join();

    const auto log = readFaultLog(home.path());
    ASSERT_TRUE(log.whole) << log.garbage;
    // Only the bounds are checked, not the exact count: a fault that arrives while another is
    // being logged may be dropped, but an entry that is written must be whole.
    ASSERT_GE(log.entries.size(), 1u);
    ASSERT_LE(log.entries.size(), static_cast<std::size_t>(kThreads * kFaultsPerThread));
    for (const auto& entry : log.entries) {
        // Built up rather than "T" + ...: g++ 12 at -O3 warns falsely (-Wrestrict) on that.
        std::string component = "T";
        component += std::to_string(entry.threadId);
        EXPECT_EQ(entry.component, component);
        EXPECT_EQ(entry.address, entry.threadId);
        // The id is logged twice, in decimal and in hex, so a mix within that one line shows as
        // well.
        EXPECT_EQ(entry.threadIdHex, entry.threadId);
    }
}

} // namespace
