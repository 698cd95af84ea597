// The crash vault's file: where it lives, that it holds exactly what was written, and when a
// saved session counts as available.
#include "shield/crash_vault.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

namespace {

using tavren::test::ConfigHome;
using tavren::test::fileExists;
using tavren::test::readFile;
using namespace tavren::shield;

class CrashVaultTest : public ::testing::Test {
protected:
    ConfigHome home;
    // Spelled out by hand instead of asking vaultSessionPath, so that a change of folder or file
    // name in the vault makes the tests fail.
    std::string sessionFile() const {
        return home.file("TavrenAudio/CrashVault/TavrenGrind_session.chnk");
    }
};

// Asking for the path is what creates the folder. The first assertion shows it was absent before
// the call, and the last that the session file itself is not created along with it.
TEST_F(CrashVaultTest, PathIsInTheVaultFolderWhichIsCreated) {
    ASSERT_FALSE(fileExists(home.file("TavrenAudio")));
    EXPECT_EQ(vaultSessionPath("TavrenGrind"), sessionFile());
    EXPECT_TRUE(fileExists(home.file("TavrenAudio/CrashVault")));
    EXPECT_FALSE(fileExists(sessionFile()));
}

// The second text is shorter on purpose, 18 bytes after 27: a write that did not cut the old file
// would leave nine old bytes at the end.
TEST_F(CrashVaultTest, WriteReplacesAndReadGivesBackExactlyTheText) {
    const std::string longer = "TAVRENGRIND_V1:3;0.5,0.25,1";
    const std::string shorter = "TAVRENGRIND_V1:1;0";
    ASSERT_TRUE(writeSession("TavrenGrind", longer));
    EXPECT_EQ(readFile(sessionFile()), longer);
    ASSERT_TRUE(writeSession("TavrenGrind", shorter));
    EXPECT_EQ(readFile(sessionFile()), shorter);
    EXPECT_EQ(readSession("TavrenGrind"), shorter);
}

// Only the session file is ever in the folder once a write has returned, whatever it answered.
std::vector<std::string> vaultFolderNames(const std::string& folder) {
    // Directory order is unspecified, so comparing the result with a list is dependable only
    // because the expected list has a single name.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST_F(CrashVaultTest, WritesLeaveNoTemporaryFileBehind) {
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(writeSession("TavrenGrind", "TAVRENGRIND_V1:" + std::to_string(i) + ":0.5,"));
    EXPECT_EQ(vaultFolderNames(home.file("TavrenAudio/CrashVault")),
              std::vector<std::string>{"TavrenGrind_session.chnk"});
    EXPECT_EQ(readSession("TavrenGrind"), "TAVRENGRIND_V1:2:0.5,");
}

#ifndef _WIN32
// A write that cannot reach the disk in full (here the process's file-size limit, as a full disk
// would) is answered false, and the session saved before it is still there, whole.
TEST_F(CrashVaultTest, AWriteThatDoesNotReachTheDiskAnswersFalseAndKeepsTheOldSession) {
    const std::string saved = "TAVRENGRIND_V1:4:0.250000,0.500000,";
    ASSERT_TRUE(writeSession("TavrenGrind", saved));
    struct sigaction ignore {
    }, previous{};
    // Going over the file-size limit raises SIGXFSZ, whose default action ends the process. With
    // the signal ignored the write call fails instead, and that failure is what writeSession has
    // to notice.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit limit{}, before{};
    getrlimit(RLIMIT_FSIZE, &before);
    limit = before;
    // Only the soft limit is lowered. The hard one stays as it was, so an unprivileged process can
    // raise the soft limit again below. Eight bytes are far fewer than the 300 about to be
    // written.
    limit.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool written = writeSession("TavrenGrind", std::string(300, '7'));
    // Limit and signal action hold for the whole process, so both are put back before any check
    // can fail and print, or open further files. The limit goes first, while SIGXFSZ is still
    // ignored.
    setrlimit(RLIMIT_FSIZE, &before);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_FALSE(written);
    EXPECT_EQ(readSession("TavrenGrind"), saved);
    EXPECT_EQ(vaultFolderNames(home.file("TavrenAudio/CrashVault")),
              std::vector<std::string>{"TavrenGrind_session.chnk"});
}
#endif

// An empty text and an empty plug-in name are each refused. Reading a session that was never saved
// gives an empty string, the same answer as for no session.
TEST_F(CrashVaultTest, NothingToWriteWritesNothing) {
    EXPECT_FALSE(writeSession("TavrenGrind", ""));
    EXPECT_FALSE(writeSession("", "TAVRENGRIND_V1:0"));
    EXPECT_FALSE(fileExists(sessionFile()));
    EXPECT_EQ(readSession("TavrenGrind"), "");
}

// The sizes sit on both sides of the bound: 16 bytes are not enough and 17 are. A folder and a
// missing path are also answered false.
TEST_F(CrashVaultTest, SessionCountsOnlyAboveSixteenBytes) {
    struct Case {
        std::size_t bytes;
        bool available;
    };
    for (const Case c : {Case{0, false}, Case{16, false}, Case{17, true}, Case{251, true}}) {
        // vaultSessionPath creates the vault folder as it answers, so the file can be written
        // without an earlier writeSession.
        tavren::test::writeFile(vaultSessionPath("TavrenGrind"), std::string(c.bytes, 'x'));
        EXPECT_EQ(sessionFileAvailable(sessionFile()), c.available) << c.bytes << " bytes";
    }
    EXPECT_FALSE(sessionFileAvailable(home.file("TavrenAudio/CrashVault")));
    EXPECT_FALSE(sessionFileAvailable(home.file("absent.chnk")));
}

TEST(CrashVaultWithoutFolder, NoPerUserFolderMeansNoPathAndNoFile) {
    const ConfigHome isolated;
    std::string path, read;
    // Starts as true so that the false expected below can come only from writeSession.
    bool written = true;
    {
        // The calls are made while nowhere is alive and checked after it is gone. isolated is
        // declared outside the block, so it outlives nowhere and its folder can then be searched
        // for stray files.
        const tavren::test::NoRoamingFolder nowhere;
        path = vaultSessionPath("TavrenGrind");
        written = writeSession("TavrenGrind", "TAVRENGRIND_V1:0;0.5");
        read = readSession("TavrenGrind");
    }
    EXPECT_EQ(path, "");
    EXPECT_FALSE(written);
    EXPECT_EQ(read, "");
    EXPECT_FALSE(fileExists(isolated.file("TavrenAudio")));
}

} // namespace
