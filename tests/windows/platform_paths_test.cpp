// The paths service of each system, called in-process: which variable names the per-user
// folder, what the shell reports, which file the code was loaded from, and the file helpers the
// vault relies on. Built and run for Linux and for Windows alike.
#include "platform/library.h"
#include "platform/paths.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using tavren::test::ScopedVariable;
using tavren::test::TempFolder;
namespace platform = tavren::platform;

#ifdef _WIN32
constexpr bool kShellFollowsTheVariable = false; // the shell reads the user's profile
#else
constexpr bool kShellFollowsTheVariable = true;
#endif

TEST(RoamingFolder, IsWhatTheVariableSaysWhateverItsLength) {
    TempFolder folder;
    // The two names and the slash between them come to 301 characters, more than Windows' MAX_PATH
    // of 260, so a lookup through a buffer of that size would fail or cut the value.
    const std::string deep = folder.file(std::string(150, 'd') + "/" + std::string(150, 'e'));
    for (const std::string& value : {folder.path(), deep}) {
        const ScopedVariable roaming(tavren::test::roamingVariable(), value);
        EXPECT_EQ(platform::roamingFolder(), value) << value.size() << " characters";
    }
}

TEST(RoamingFolder, IsEmptyWhenTheEnvironmentNamesNone) {
    const tavren::test::NoRoamingFolder nowhere;
    EXPECT_EQ(platform::roamingFolder(), "");
}

TEST(RoamingFolder, TheShellsFolderIsTheSystemsOwn) {
    const std::string before = platform::shellRoamingFolder();
    // Two empty answers would satisfy the comparison below. The shell's folder is read before the
    // variable changes, so both sides describe the untouched system.
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before, platform::roamingFolder()) << "untouched, both name the same folder";
    TempFolder elsewhere;
    const ScopedVariable roaming(tavren::test::roamingVariable(), elsewhere.path());
    // Two booleans are compared: on Windows the shell's folder must differ from the temporary one,
    // elsewhere it must equal it.
    EXPECT_EQ(platform::shellRoamingFolder() == elsewhere.path(), kShellFollowsTheVariable)
        << platform::shellRoamingFolder();
}

TEST(OwnModule, IsTheFileThatHoldsThisCode) {
    // The platform code is linked into this test program, so the module is the program.
    const std::string module = platform::ownModulePath();
    ASSERT_FALSE(module.empty());
    EXPECT_TRUE(platform::pathExists(module)) << module;
    ASSERT_FALSE(platform::programFolder().empty());
    // Compares the folders themselves, not their spelling, so a symbolic link on the way does not
    // fail the test.
    EXPECT_TRUE(fs::equivalent(fs::path(module).parent_path(), platform::programFolder()))
        << module << " is not in " << platform::programFolder();
}

TEST(PathHelpers, JoinWithTheSystemsSeparatorOnce) {
    const std::string sep(1, platform::pathSeparator());
    struct Case {
        std::string a, b, joined;
    };
    // The second row already ends in a separator and must not gain another; in the third, a
    // leading separator would turn a relative name into a path from the root.
    const Case cases[] = {
        {"base", "file", "base" + sep + "file"},
        {"base" + sep, "file", "base" + sep + "file"},
        {"", "file", "file"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::joinPath(c.a, c.b), c.joined) << c.a;
}

TEST(PathHelpers, FoldersAndFileSizes) {
    TempFolder folder;
    const std::string sub = platform::joinPath(folder.path(), "TavrenAudio");
    platform::createFolder(sub);
    platform::createFolder(sub); // again: silent
    EXPECT_TRUE(platform::pathExists(sub));
    // A marker value: both failing calls below must return false without touching it.
    std::uint64_t size = 99;
    EXPECT_FALSE(platform::fileSize(sub, size)) << "a folder has no file size";
    EXPECT_FALSE(platform::fileSize(platform::joinPath(sub, "absent"), size));
    EXPECT_EQ(size, 99u);
    // An empty file must report success with 0, unlike the absent one. The same file is rewritten
    // at each size, so the answer has to follow its current length.
    for (const std::size_t bytes : {std::size_t{0}, std::size_t{16}, std::size_t{17}}) {
        const std::string file = platform::joinPath(sub, "session.chnk");
        tavren::test::writeFile(file, std::string(bytes, 'x'));
        ASSERT_TRUE(platform::fileSize(file, size)) << bytes;
        EXPECT_EQ(size, bytes);
    }
    EXPECT_FALSE(platform::pathExists(""));
    // With its parent missing, the folder cannot be made in one step, and the call must not create
    // the chain.
    platform::createFolder(platform::joinPath(platform::joinPath(sub, "no"), "parent"));
    EXPECT_FALSE(platform::pathExists(platform::joinPath(sub, "no")));
}

} // namespace
