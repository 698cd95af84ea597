// The hand-over to the updater with real files, a real local HTTP server and real processes:
// the updaters are two small compiled programs (marks "A" and "B") that write their mark and
// arguments to a record file, signed with the build's publisher key or otherwise. The per-user
// folder, the home folder (~/.vst, ~/OrbitScratch, ~/.vst3), the current folder and the opener
// found on PATH all belong to the test.
#include "platform/paths.h"
#include "platform/trust.h"
#include "tests/support/temp_folder.h"
#include "tests/update/updater_signing.h"
#include "update/update_endpoints.h"
#include "update/update_panel_window.h"
#include "update/updater_handover.h"

#include <httplib.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace platform = tavren::platform;
using namespace TavrenUpdateShield;
using tavren::test::readFile;
using tavren::test::ScopedVariable;
using tavren::test::signEd25519;
using tavren::test::TempFolder;
using tavren::test::writeFile;

const std::string kName = platform::kUpdaterFileName;

// What placeUpdater writes next to a program. Publisher is the kind that must pass the check; the
// others each break it in one way.
enum class Signature { publisher, none, flippedByte, otherKey, truncated, otherProgram };

std::string programBytes(char mark) {
    return readFile(mark == 'A' ? TAVREN_TEST_UPDATER_A : TAVREN_TEST_UPDATER_B);
}

// Puts program mark at path with the kind of signature beside it.
void placeUpdater(const std::string& path, char mark, Signature signature) {
    // One candidate is a bare file name in the current folder and has no parent to create.
    if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path());
    const std::string bytes = programBytes(mark);
    writeFile(path, bytes);
    ::chmod(path.c_str(), 0700);
    std::string sig;
    switch (signature) {
    case Signature::publisher:
        sig = signEd25519(bytes, TAVREN_UPDATER_SIGNING_KEY);
        break;
    case Signature::none:
        // Leaves before anything is written, so a .sig file already at the path would stay;
        // callers clear it first.
        return;
    case Signature::flippedByte:
        sig = signEd25519(bytes, TAVREN_UPDATER_SIGNING_KEY);
        // The length stays right and a single bit is wrong, so the signature itself has to be
        // verified to notice.
        sig[10] = static_cast<char>(sig[10] ^ 0x01);
        break;
    case Signature::otherKey:
        sig = signEd25519(bytes, "");
        break;
    case Signature::truncated:
        sig = signEd25519(bytes, TAVREN_UPDATER_SIGNING_KEY).substr(0, 63);
        // One byte short of the 64 an Ed25519 signature has.
        break;
    case Signature::otherProgram:
        // A genuine signature by the right key, but over the other program's bytes, so it must not
        // pass for this one.
        sig = signEd25519(programBytes(mark == 'A' ? 'B' : 'A'), TAVREN_UPDATER_SIGNING_KEY);
        break;
    }
    ASSERT_FALSE(sig.empty());
    writeFile(path + ".sig", sig);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    // A newline at the end of the text adds no empty last line, so a record can be compared with a
    // plain list.
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// What a detached program wrote, once it has; bounded so a program that never runs ends the
// test instead of hanging it.
std::vector<std::string> waitForFile(const std::string& path) {
    // Waits at most about 20 seconds. It stops as soon as the file exists, so whoever writes it
    // should make it appear complete.
    for (int i = 0; i < 2000 && !tavren::test::fileExists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return lines(readFile(path));
}

// Files served by path, and the paths asked for.
class FileServer {
public:
    FileServer() {
        server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            // Requests are handled on the server's threads while the test changes the files, so
            // both sides take the mutex.
            std::lock_guard<std::mutex> lock(mutex_);
            asked_.push_back(request.path);
            const auto found = files_.find(request.path);
            if (found == files_.end()) {
                response.status = 404;
                return;
            }
            response.set_content(found->second, "application/octet-stream");
        });
        // Bound before the thread starts, so the port is known to origin() as soon as the
        // constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop before the loop runs would be missed and leave the loop running for ever.
        for (int i = 0; i < 5000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FileServer() {
        // Stopping ends the loop in the thread, and the join waits for it; a std::thread destroyed
        // while joinable would end the program.
        server_.stop();
        thread_.join();
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void serve(const std::string& path, const std::string& content) {
        std::lock_guard<std::mutex> lock(mutex_);
        files_[path] = content;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        files_.clear();
    }
    std::vector<std::string> asked() {
        std::lock_guard<std::mutex> lock(mutex_);
        return asked_;
    }

private:
    httplib::Server server_;
    std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::vector<std::string> asked_;
    int port_ = 0;
    std::thread thread_;
};

class UpdaterHandOver : public ::testing::Test {
protected:
    // The initialisers build on home_, which is declared first and so exists before the variables
    // that point into it. The test's bin folder goes in front of the old PATH, so its opener is
    // found before the system's while the shell's own tools stay reachable.
    UpdaterHandOver()
        : homeVariable_("HOME", home_.path()),
          configVariable_("XDG_CONFIG_HOME", home_.file(".config")),
          recordVariable_("TAVREN_TEST_UPDATER_RECORD", home_.file("record")),
          pathVariable_("PATH", home_.file("bin") + ":" + std::string(std::getenv("PATH"))) {
        fs::create_directories(home_.file("bin"));
        fs::create_directories(home_.file("work"));
        fs::create_directories(home_.file("plugins"));
        // The desktop's opener, replaced by one that writes down what it was asked to open.
        const std::string opener = home_.file("bin/xdg-open");
        // The opener writes one argument per line to a .part file and then renames it. The final
        // name thus appears with its full content, which waitForFile relies on.
        writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + home_.file("opened.part") +
                              "\"\nmv \"" + home_.file("opened.part") + "\" \"" +
                              home_.file("opened") + "\"\n");
        ::chmod(opener.c_str(), 0755);
        // Saved before the change, for the destructor. The work folder becomes the current one
        // because an updater candidate without a folder is looked up there.
        previousFolder_ = fs::current_path();
        fs::current_path(home_.file("work"));
        // Sends downloads from the default location to the local server.
        setTestDefaultOrigin(server_.origin());
    }
    ~UpdaterHandOver() override {
        setTestDefaultOrigin("");
        // Leaves the temporary folder before home_ is destroyed, since the destructor's body runs
        // ahead of the members' destructors.
        fs::current_path(previousFolder_);
    }

    std::string home(const std::string& relative) const { return home_.file(relative); }
    std::string installedPath() const { return home("plugins/TavrenGrind.so"); }
    // What a started updater records, one item a line: its mark, then the arguments. The seed is
    // the library's folder, and the program to relaunch is this test's own executable, as it plays
    // the host.
    std::vector<std::string> expectedStart(char mark, const std::string& seed) const {
        return {std::string(1, mark), "--seed-dir", seed, "--relaunch",
                platform::hostExecutablePath()};
    }
    std::vector<std::string> record() { return waitForFile(home("record")); }
    std::vector<std::string> opened() { return waitForFile(home("opened")); }
    // Written with a newline at the end, which reading the file has to drop for the download
    // addresses to match.
    void setReleaseUrl(const std::string& url) {
        fs::create_directories(home(".config/TavrenAudio"));
        writeFile(home(".config/TavrenAudio/release_url.txt"), url + "\n");
    }

    TempFolder home_;
    ScopedVariable homeVariable_;
    ScopedVariable configVariable_;
    ScopedVariable recordVariable_;
    ScopedVariable pathVariable_;
    FileServer server_;
    fs::path previousFolder_;
};

TEST_F(UpdaterHandOver, CandidatesAreTriedInOrderPassingOverOnesThatFailTheCheck) {
    const std::string seed = home("plugins");
    const std::vector<std::string> candidates = updaterCandidates(seed);
    const std::vector<std::string> expected = {home("plugins/" + kName), home(".vst/" + kName),
                                               home("OrbitScratch/" + kName), kName,
                                               home(".vst3/" + kName)};
    // Fatal, because the loop below places files by index into this list.
    ASSERT_EQ(candidates, expected);
    for (std::size_t usable = 0; usable < candidates.size(); ++usable) {
        SCOPED_TRACE(candidates[usable]);
        // Each round starts with the five places empty, so what is found depends on that round's
        // files alone.
        for (const std::string& candidate : candidates) {
            std::remove(candidate.c_str());
            std::remove((candidate + ".sig").c_str());
        }
        // Every earlier place holds a copy whose signature does not match it.
        for (std::size_t i = 0; i < usable; ++i)
            placeUpdater(candidates[i], 'A', Signature::flippedByte);
        // In round 2, for example, the plugin and .vst folders hold copies that fail the check,
        // and the good one in OrbitScratch has to be returned.
        placeUpdater(candidates[usable], 'B', Signature::publisher);
        const platform::TrustedProgram found = findUpdater(seed);
        ASSERT_TRUE(found.valid());
        EXPECT_EQ(found.path(), candidates[usable]);
    }
}

TEST_F(UpdaterHandOver, SeedFolderAndItsDevRule) {
    struct Case {
        std::string installed;
        std::string seed;
        bool seedIsCandidate;
    };
    // The seed is what precedes the last slash or backslash, and a path with neither is returned
    // whole. A last folder named dev in any mix of cases is not searched, but the full name has to
    // match: Devices and myDev are searched like other folders.
    const std::vector<Case> cases = {
        {"/opt/vst/TavrenGrind.so", "/opt/vst", true},
        {"C:\\Plugins\\TavrenGrind.dll", "C:\\Plugins", true},
        {"TavrenGrind.so", "TavrenGrind.so", true},
        {"/home/me/Dev/TavrenGrind.so", "/home/me/Dev", false},
        {"/home/me/dEV/TavrenGrind.so", "/home/me/dEV", false},
        {"C:\\Work\\DEV\\TavrenGrind.dll", "C:\\Work\\DEV", false},
        {"/home/me/Devices/TavrenGrind.so", "/home/me/Devices", true},
        {"/home/me/myDev/TavrenGrind.so", "/home/me/myDev", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installed);
        EXPECT_EQ(seedFolder(c.installed), c.seed);
        const std::vector<std::string> candidates = updaterCandidates(c.seed);
        // Leaving out the seed folder drops the first of the five candidates; the other four
        // remain.
        EXPECT_EQ(candidates.size(), c.seedIsCandidate ? 5u : 4u);
        EXPECT_EQ(candidates.front() == platform::joinPath(c.seed, kName), c.seedIsCandidate);
    }
}

TEST_F(UpdaterHandOver, AFileThatFailsTheCheckNeverStartsAndTheNextCandidateDoes) {
    struct Case {
        const char* what;
        Signature signature;
        bool directory;
    };
    const Case cases[] = {
        {"a signature with one bit changed", Signature::flippedByte, false},
        {"no signature", Signature::none, false},
        {"a signature by another key", Signature::otherKey, false},
        {"a signature of 63 bytes", Signature::truncated, false},
        {"the signature of another program", Signature::otherProgram, false},
        {"a folder by the updater's name", Signature::none, true},
    };
    const std::string beside = home("plugins/" + kName);
    // The second candidate in order and a good one, so mark B in the record proves that the file
    // beside the library was passed over.
    placeUpdater(home(".vst/" + kName), 'B', Signature::publisher);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all, because a case may have left a folder there. The record has to go too, or
        // waitForFile would return the previous case's lines at once.
        fs::remove_all(beside);
        fs::remove_all(beside + ".sig");
        fs::remove(home("record"));
        if (c.directory) {
            fs::create_directories(beside);
            // The folder gets a signature file as well, so a missing one cannot be the reason it
            // is refused.
            writeFile(beside + ".sig", signEd25519("", TAVREN_UPDATER_SIGNING_KEY));
        } else {
            placeUpdater(beside, 'A', c.signature);
        }
        // Checks the file directly first; the hand-over then shows that the failure leads on to
        // the next candidate.
        EXPECT_FALSE(verifyUpdater(beside));
        EXPECT_EQ(handOverToUpdater(nullptr, installedPath()), HandOver::updaterStarted);
        EXPECT_EQ(record(), expectedStart('B', home("plugins")));
    }
}

TEST_F(UpdaterHandOver, AnUpdaterBesideALibraryInADevFolderIsNotUsedButTheSeedStillNamesIt) {
    const std::string dev = home("plugins/dEv");
    placeUpdater(dev + "/" + kName, 'A', Signature::publisher);
    placeUpdater(home(".vst3/" + kName), 'B', Signature::publisher);
    // The copy in the dev folder is correctly signed, so the folder rule alone keeps it from
    // running.
    EXPECT_TRUE(verifyUpdater(dev + "/" + kName));
    EXPECT_EQ(handOverToUpdater(nullptr, dev + "/TavrenGrind.so"), HandOver::updaterStarted);
    // B comes from the last candidate, yet the seed argument still names the dev folder.
    EXPECT_EQ(record(), expectedStart('B', dev));
}

TEST_F(UpdaterHandOver, OnlyTheCheckedBytesRunWhenTheFileChangesAfterItsCheck) {
    struct Case {
        const char* what;
        bool rename;
    };
    const Case cases[] = {{"rewritten in place", false}, {"another file renamed onto it", true}};
    const std::string path = home("plugins/" + kName);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(home("record"));
        placeUpdater(path, 'A', Signature::publisher);
        // Holds the outcome of the check. What is started later must be the program checked here,
        // whatever the path has come to hold since.
        platform::TrustedProgram checked;
        ASSERT_TRUE(platform::checkPublisher(path, checked));
        if (c.rename) {
            // The replacement brings its own valid signature, so a second check of the path would
            // pass and start B. The record must still show A.
            placeUpdater(home("other/" + kName), 'B', Signature::publisher);
            fs::rename(home("other/" + kName), path);
            fs::rename(home("other/" + kName + ".sig"), path + ".sig");
        } else {
            // Same length, other mark: what a rewrite of the program in place would leave.
            const std::string other = programBytes('B');
            // Opened for update without truncation, so the same file gets new bytes. A handle kept
            // open from the check would still reach the old file after a rename, but here it would
            // read the new content.
            std::FILE* file = std::fopen(path.c_str(), "r+b");
            ASSERT_NE(file, nullptr);
            std::fwrite(other.data(), 1, other.size(), file);
            std::fclose(file);
        }
        ASSERT_TRUE(platform::startTrusted(checked, {"--relaunch", "x"}, nullptr));
        EXPECT_EQ(record(), (std::vector<std::string>{"A", "--relaunch", "x"}));
    }
}

TEST_F(UpdaterHandOver, ArgumentsReachTheUpdaterAsTheyAreWithoutAShell) {
    // A shell would split this name at its spaces and run the touch command, creating the file
    // injected in the current folder. That is the work folder, where its absence is checked below.
    const std::string seed = home("plugins/with space \"quoted\" $(touch injected) ; *");
    fs::create_directories(seed);
    placeUpdater(home(".vst/" + kName), 'B', Signature::publisher);
    EXPECT_EQ(handOverToUpdater(nullptr, seed + "/TavrenGrind.so"), HandOver::updaterStarted);
    // The seed arrives as one argument, with quotes, spaces and the other characters intact.
    EXPECT_EQ(record(), expectedStart('B', seed));
    EXPECT_FALSE(fs::exists(home("work/injected")));
    EXPECT_EQ(updaterArguments("", ""), std::vector<std::string>{});
    // Without a seed its flag is left out too, so the updater never gets a flag with no value.
    EXPECT_EQ(updaterArguments("", "/usr/bin/host"),
              (std::vector<std::string>{"--relaunch", "/usr/bin/host"}));
}

TEST_F(UpdaterHandOver, ThePanelsChoicesStartTheUpdaterOpenThePortalOrNothing) {
    placeUpdater(home(".vst/" + kName), 'B', Signature::publisher);
    // Nothing first: the portal opened next is then the only thing the opener was asked for,
    // and no updater has started.
    for (const int nothing : {int(choiceNothing), int(choiceNoPanel), 0, 8})
        carryOutUpdateChoice(nothing, nullptr, installedPath());
    carryOutUpdateChoice(choiceOpenPortal, nullptr, installedPath());
    // opened() waits for the opener. A single line in the file shows that the portal was what it
    // was asked for.
    EXPECT_EQ(opened(), std::vector<std::string>{releasePortalUrl()});
    // Checked before the run choice below, which is the first that may start an updater.
    EXPECT_FALSE(fs::exists(home("record")));
    carryOutUpdateChoice(choiceRunUpdater, nullptr, installedPath());
    EXPECT_EQ(record(), expectedStart('B', home("plugins")));
}

TEST_F(UpdaterHandOver, FetchedIntoThePerUserFolderFromTheReleaseOrTheDefaultLocation) {
    // How a location answers. good serves the program with its signature; the others leave out or
    // spoil one part, so each failure has a single cause.
    enum class Served { nothing, good, unsigned_, badSignature, tooSmall, shortSignature };
    struct Case {
        const char* what;
        bool releaseUrl;
        Served atRelease;
        Served atDefault;
        bool earlierCopy; // a correctly signed copy left by an earlier fetch
        bool started;     // else the repository page opens
    };
    // None of the candidate folders holds an updater in this test, so each hand-over goes on to
    // the download. The last two rows differ in what is offered: with nothing to fetch, an earlier
    // copy is still used; with a bad download, the copy is lost and the repository page opens.
    const Case cases[] = {
        {"from the release location", true, Served::good, Served::nothing, false, true},
        {"the default location after the release location fails", true, Served::nothing,
         Served::good, false, true},
        {"the default location without a release URL", false, Served::nothing, Served::good, false,
         true},
        {"a program without its signature", true, Served::unsigned_, Served::nothing, false, false},
        {"a signature of 63 bytes", false, Served::nothing, Served::shortSignature, false, false},
        {"a bad signature", false, Served::nothing, Served::badSignature, false, false},
        {"1024 bytes", false, Served::nothing, Served::tooSmall, false, false},
        {"nothing anywhere", true, Served::nothing, Served::nothing, false, false},
        {"nothing, but an earlier copy", true, Served::nothing, Served::nothing, true, true},
        {"a bad download over an earlier copy", false, Served::nothing, Served::badSignature, true,
         false},
    };
    // Where a fetched program is kept. It is not among the five candidates, so it comes into play
    // at the download step.
    const std::string target = home(".config/TavrenAudio/" + kName);
    const std::string good = programBytes('A');
    const std::string goodSignature = signEd25519(good, TAVREN_UPDATER_SIGNING_KEY);
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(home("record"));
        fs::remove(home("opened"));
        // Removes the fetched program and the release URL of the previous case together.
        fs::remove_all(home(".config"));
        // Each case serves under its own paths, so one never sees another's files.
        const std::string release = "/round" + std::to_string(++round);
        if (c.releaseUrl) setReleaseUrl(server_.origin() + release);
        const std::string defaultPath = std::string(kDefaultUpdaterFolder) + kName;
        // The default path is the same in each round, so the previous case's files must be taken
        // off the server.
        server_.clear();
        auto serve = [&](const std::string& path, Served what) {
            switch (what) {
            case Served::nothing:
                break;
            case Served::good:
                server_.serve(path, good);
                server_.serve(path + ".sig", goodSignature);
                break;
            case Served::unsigned_:
                server_.serve(path, good);
                break;
            case Served::badSignature:
                server_.serve(path, good);
                server_.serve(path + ".sig", signEd25519(good, ""));
                break;
            case Served::tooSmall: {
                // Correctly signed, so its size is what makes it fail.
                const std::string small(1024, 'x');
                server_.serve(path, small);
                server_.serve(path + ".sig", signEd25519(small, TAVREN_UPDATER_SIGNING_KEY));
                break;
            }
            case Served::shortSignature:
                server_.serve(path, good);
                server_.serve(path + ".sig", goodSignature.substr(0, 63));
                break;
            }
        };
        serve(release + "/precompiled/" + kName, c.atRelease);
        serve(defaultPath, c.atDefault);
        // The earlier copy carries mark B and the server offers A, so the record tells which of
        // them ran.
        if (c.earlierCopy) placeUpdater(target, 'B', Signature::publisher);

        const HandOver result = handOverToUpdater(nullptr, installedPath());
        EXPECT_EQ(result, c.started ? HandOver::updaterStarted : HandOver::repositoryOpened);
        if (c.started) {
            const char mark = c.earlierCopy ? 'B' : 'A';
            EXPECT_EQ(record(), expectedStart(mark, home("plugins")));
            struct stat st {};
            ASSERT_EQ(::stat(target.c_str(), &st), 0);
            // A fetched program must be executable and accessible to its owner alone. An earlier
            // copy got its mode from placeUpdater, so checking it would prove nothing about the
            // fetch.
            if (!c.earlierCopy) {
                EXPECT_EQ(st.st_mode & 0777, 0700u);
            }
        } else {
            EXPECT_EQ(opened(), std::vector<std::string>{repositoryPageUrl()});
            EXPECT_FALSE(fs::exists(target)) << "a copy that fails the check is deleted";
            // Tested after the opener has been waited for, when the hand-over has already taken
            // the other path.
            EXPECT_FALSE(fs::exists(home("record")));
        }
    }
}

} // namespace
