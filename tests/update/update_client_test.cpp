// The update client seen from a host: the test build of the plug-in (TavrenGrindTestHooks) is
// loaded through its entry point, its default release location pointed at local servers, and
// each check judged by the state and manifest fields it leaves and by what the servers saw.
// On Linux the servers run inside the test; the Windows build, run under Wine, talks to the same
// servers started beside it (TAVREN_RELEASE_SERVER holds their ports).
#include "platform/library.h"
#include "platform/paths.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_hooks_library.h"
#include "tools/host/hosted_plugin.h"

#if !defined(_WIN32)
#include "tests/update/release_server.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
// Declared at global scope, ahead of the unnamed namespace, because a declaration inside that
// namespace would have internal linkage and could not refer to a definition elsewhere. The result
// ends up in Servers::trusted_, so false makes every fixture's SetUp fail.
bool trustTestAuthorityInPrefix(const std::string& unixPath);
#endif

namespace {

using tavren::host::HostedPlugin;
using tavren::test::ConfigHome;
using tavren::test::fileExists;
using tavren::test::readFile;
using tavren::test::TempFolder;
using tavren::test::writeFile;

// The numbers are compared directly with the int the state hook returns, so order and values must
// stay those of the plug-in. The hook's -1 for a closed instance is deliberately outside this
// range.
enum State : int { Idle = 0, UpToDate, UpdateAvailable, CheckFailed };
// The values index Servers::ports_. On Linux the same indexes are cast to ServerKind, and on
// Windows they give the order of the ports in TAVREN_RELEASE_SERVER, so a reordering here must be
// made in all three places.
enum Kind : int { plain = 0, tls, tlsWrongName, tlsUntrusted };

constexpr const char* kUserAgent = "TavrenAudioSuite/1.0";
// The client appends this to the default origin, whereas a configured release URL only gets
// "/version_manifest.json". The difference shows in the servers' log which of the two sources was
// asked.
constexpr const char* kDefaultPath = "/ferrowe/tavren-release/main/version_manifest.json";

// The test build's extra exports for the update client.
struct Hooks {
    // Takes no effect pointer, so the origin belongs to the loaded library and not to one
    // instance. A test that sets it must have it cleared again, which TearDown does.
    void (*setOrigin)(const char*) = nullptr;
    void (*trust)(const char*) = nullptr;
    void (*check)(vst::AEffect*) = nullptr;
    int (*state)(vst::AEffect*) = nullptr;
    // The second argument picks the field: 0 latest version, 1 latest URL, 2 release notes, 3 path
    // of the loaded library, 4 this build's version, 5 product name. The first three come from a
    // manifest, the rest are known without a check.
    int (*text)(vst::AEffect*, int, char*, int) = nullptr;
    // Index 0 is the build number read from the manifest, index 1 that of the running build.
    unsigned (*number)(vst::AEffect*, int) = nullptr;
    int (*releaseUrl)(char*, int) = nullptr;
    int (*fallbackPath)(char*, int) = nullptr;
    // Returns nonzero on success. The last argument receives the length of the whole body, which
    // may be larger than the buffer: the one mebibyte case expects 1048576 with a buffer of 65536.
    int (*getText)(const char*, char*, int, int*) = nullptr;
    int (*getFile)(const char*, const char*) = nullptr;
    // Returns the HTTP status, or 0 when no answer came. The header argument is a single string
    // with a line end after each header, and the last argument is a time-out in milliseconds.
    int (*post)(const char*, const char*, const char*, int) = nullptr;
};

// The library is opened and its exports bound once, on the first call. Initialisation of a local
// static is thread-safe, so the test that runs a check on a second thread can call this from both.
const Hooks& hooks() {
    static const Hooks loaded = [] {
        Hooks h;
        void* library = tavren::test::openHooksLibrary(TAVREN_HOOKS_PLUGIN);
        tavren::test::bindHook(library, "tavrenTestSetUpdateOrigin", h.setOrigin);
        tavren::test::bindHook(library, "tavrenTestTrustAuthority", h.trust);
        tavren::test::bindHook(library, "tavrenTestCheckForUpdate", h.check);
        tavren::test::bindHook(library, "tavrenTestUpdateState", h.state);
        tavren::test::bindHook(library, "tavrenTestUpdateText", h.text);
        tavren::test::bindHook(library, "tavrenTestUpdateNumber", h.number);
        tavren::test::bindHook(library, "tavrenTestReleaseUrl", h.releaseUrl);
        tavren::test::bindHook(library, "tavrenTestFallbackInstalledPath", h.fallbackPath);
        tavren::test::bindHook(library, "tavrenTestHttpGetText", h.getText);
        tavren::test::bindHook(library, "tavrenTestHttpGetFile", h.getFile);
        tavren::test::bindHook(library, "tavrenTestHttpPost", h.post);
        return h;
    }();
    return loaded;
}

// Calls a hook that fills a buffer and returns a length, then cuts the string to it. The clamp to
// 0..4095 turns a negative length into an empty string and keeps a length beyond the buffer from
// growing it.
std::string textOf(int (*read)(char*, int)) {
    std::string buffer(4096, '\0');
    const int length = read(buffer.data(), static_cast<int>(buffer.size()));
    buffer.resize(static_cast<std::size_t>(std::max(0, std::min(length, 4095))));
    return buffer;
}

// Lets a whole manifest travel as one URL path segment, two digits a byte: "{" becomes "7b". The
// casts matter because char may be signed, and a negative value shifted right would index before
// the digit table.
std::string hex(std::string_view text) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

// The servers for this test program, started with it on Linux, found beside it on Windows.
class Servers {
public:
    // Any failure here is kept as a zero port or a false trusted_ rather than thrown, and is
    // reported later through running(). On Windows a missing variable, or too few numbers in it,
    // leaves the remaining ports at zero.
    Servers() {
#if defined(_WIN32)
        const char* ports = std::getenv("TAVREN_RELEASE_SERVER");
        if (ports != nullptr) {
            std::istringstream in(ports);
            for (int& port : ports_)
                in >> port;
        }
        trusted_ = trustTestAuthorityInPrefix(TAVREN_TEST_CERTIFICATES "/authority.der");
#else
        server_ = std::make_unique<tavren::test::ReleaseServer>(TAVREN_TEST_CERTIFICATES);
        if (server_->running())
            for (int kind = 0; kind < 4; ++kind)
                ports_[kind] = server_->port(static_cast<tavren::test::ServerKind>(kind));
#endif
    }

    // Only the Windows constructor ever changes trusted_, so on Linux the answer depends on the
    // ports alone.
    bool running() const {
        return ports_[0] > 0 && ports_[1] > 0 && trusted_;
    }

    // HTTPS names localhost, which the certificates carry (Windows checks the name that way
    // only); plain HTTP the address itself.
    std::string origin(Kind kind) const {
        // The result has no trailing slash; callers add a route that begins with one.
        return std::string(kind == plain ? "http://127.0.0.1:" : "https://localhost:") +
               std::to_string(ports_[kind]);
    }

private:
    int ports_[4] = {};
    bool trusted_ = true;
#if !defined(_WIN32)
    std::unique_ptr<tavren::test::ReleaseServer> server_;
#endif
};

// Created on first use and shared by all tests of the process, so the ports stay the same and the
// log keeps growing from test to test. Tests therefore pick out their own requests by mark.
Servers& servers() {
    static Servers instance;
    return instance;
}

// Reads through the plug-in's own download hook, so no second HTTP client is needed. A failure
// comes back as the text "(failed)", which the log readers below take for a line that matches no
// mark.
std::string fetch(const std::string& url) {
    std::string body(1 << 16, '\0');
    int length = 0;
    if (hooks().getText(url.c_str(), body.data(), static_cast<int>(body.size()), &length) == 0)
        return "(failed)";
    // The reported length can exceed the buffer, so it is limited to 65535 here. Without the
    // limit, resize would lengthen the string with zero bytes that were never received.
    body.resize(static_cast<std::size_t>(std::min<int>(length, static_cast<int>(body.size()) - 1)));
    return body;
}

struct Seen {
    std::string path, t, userAgent, cacheControl;
};

// What the servers saw so far, read from them over plain HTTP.
std::vector<Seen> seenRequests() {
    std::vector<Seen> seen;
    std::istringstream lines(fetch(servers().origin(plain) + "/log"));
    std::string line;
    while (std::getline(lines, line)) {
        // POST lines carry other fields in their columns and are read by postsSeen() instead. The
        // remaining lines are split at tabs into path, the value of t, user agent and cache
        // control; a field missing at the end stays empty.
        if (line == "-" || line.rfind("POST ", 0) == 0) continue;
        Seen s;
        std::istringstream fields(line);
        std::getline(fields, s.path, '\t');
        std::getline(fields, s.t, '\t');
        std::getline(fields, s.userAgent, '\t');
        std::getline(fields, s.cacheControl, '\t');
        seen.push_back(s);
    }
    return seen;
}

// Keeps each line whole, since the test compares path, content type, user agent and body in one
// string.
std::vector<std::string> postsSeen() {
    std::vector<std::string> posts;
    std::istringstream lines(fetch(servers().origin(plain) + "/log"));
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("POST ", 0) == 0) posts.push_back(line);
    return posts;
}

// A unique mark in every URL of one test, so that its requests can be told from others' in the
// servers' shared log (tests run in parallel).
std::string uniqueMark() {
    // The test's name separates tests running at once in different processes, the time separates
    // successive runs against the same servers, and the counter separates marks made within one
    // second by one process. Must be called while a test is running, as current_test_info() is
    // null otherwise.
    static int counter = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Names of parameterised tests contain slashes, as in "Cases/GetTextTest", which would add
    // segments to the URL path. Replacing all but letters and digits keeps the mark a single
    // segment that needs no escaping.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + "_" + std::to_string(std::time(nullptr)) + "_" + std::to_string(++counter);
}

// The request for the log itself carries no mark, so reading the log does not add to the counts
// the tests compare.
std::vector<Seen> seenWith(const std::string& mark) {
    std::vector<Seen> mine;
    for (const Seen& s : seenRequests())
        if (s.path.find(mark) != std::string::npos) mine.push_back(s);
    return mine;
}

// The build is one lower than the running 20261125 while the version is higher, so an available
// update can only come from the version. The leading "v" must be ignored in the comparison but
// kept in the reported text.
const std::string kAvailable = R"({
  "TavrenGrind": {
    "version": "v1.0.1",
    "build": 20261124,
    "url": "https://releases.invalid/TavrenGrind-1.0.1.zip",
    "notes": "Smoother dive"
  }
})";

// Version and build both equal those of the running plug-in, so this manifest gives UpToDate.
// Paired with kAvailable, it lets the resulting state tell which of two sources was used.
const std::string kCurrent = R"({"TavrenGrind": {"version": "1.0.0", "build": 20261125,
  "url": "https://releases.invalid/TavrenGrind-1.0.0.zip", "notes": "Current"}})";

class UpdateClientTest : public ::testing::Test {
protected:
    // Folders, variables and the default origin are all in place before the plug-in is loaded, so
    // nothing it does can reach the real release location or the user's own settings. A failed
    // ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(servers().running()) << "no release servers (or their authority untrusted)";
#if !defined(_WIN32)
        home_.emplace("HOME", workspaceHome_.path());
        hooks().trust(TAVREN_TEST_CERTIFICATES "/authority.pem");
#endif
#if defined(_WIN32)
        // The shell's folder is the prefix's own, shared by every run: start without its files.
        removeUserFiles();
#endif
        mark_ = uniqueMark();
        // Unless a test says otherwise, the default location fails.
        setDefault(servers().origin(plain) + "/status/503/" + mark_);
        plugin_ = std::make_unique<HostedPlugin>(TAVREN_HOOKS_PLUGIN);
        ASSERT_TRUE(plugin_->loaded()) << plugin_->error();
    }

    void TearDown() override {
        // The override would otherwise outlive the fixture, since the library stays loaded. The
        // plug-in is still open at this point; it closes when the fixture's members are destroyed.
        hooks().setOrigin(nullptr);
#if defined(_WIN32)
        removeUserFiles();
#endif
    }

    // The per-user folder as the client finds it: on Windows the shell's (which no variable
    // moves), on Linux the fixture's own.
    std::string userFile(const std::string& name) const {
#if defined(_WIN32)
        return tavren::platform::shellRoamingFolder() + "\\TavrenAudio\\" + name;
#else
        return config_.file("TavrenAudio/" + name);
#endif
    }
    // Content is written exactly as given, with no line end added, so that a test controls blanks
    // and line ends itself. The folder has to exist before the file can be opened in it.
    void writeUserFile(const std::string& name, const std::string& content) const {
#if defined(_WIN32)
        tavren::platform::createFolder(tavren::platform::shellRoamingFolder() + "\\TavrenAudio");
#else
        tavren::platform::createFolder(config_.file("TavrenAudio"));
#endif
        writeFile(userFile(name), content);
    }
    // A file that does not exist is not an error here: the results of remove are ignored, and most
    // tests write neither file.
    void removeUserFiles() const {
        std::remove(userFile("settings.ini").c_str());
        std::remove(userFile("release_url.txt").c_str());
    }

    void setDefault(const std::string& origin) {
        hooks().setOrigin(origin.c_str());
    }
    // The default location answers with text.
    void defaultServes(const std::string& text, Kind kind = plain) {
        // The answer travels inside the request's path, so the servers need no setup per test and
        // parallel tests cannot disturb each other. With the client's part added, the request
        // reads "/body/", the hex digits, the mark and then kDefaultPath.
        setDefault(servers().origin(kind) + "/body/" + hex(text) + "/" + mark_);
    }
    // The release URL in release_url.txt, which the client appends its paths to.
    void releaseUrl(const std::string& line) {
        writeUserFile("release_url.txt", line);
    }
    std::string releaseBody(const std::string& text, Kind kind = plain) const {
        return servers().origin(kind) + "/body/" + hex(text) + "/" + mark_;
    }

    static std::string separator() {
#if defined(_WIN32)
        return "\\";
#else
        return "/";
#endif
    }

    // The state is read straight after the check hook returns, which works because the hook blocks
    // until the check is over. The test that closes the plug-in during a check needs its own
    // thread for the same reason.
    int check() {
        hooks().check(plugin_->effect());
        return hooks().state(plugin_->effect());
    }
    std::string text(int which) const {
        // Zeroed first, so a hook that writes nothing yields an empty string rather than leftover
        // stack contents.
        char buffer[1024] = {};
        hooks().text(plugin_->effect(), which, buffer, sizeof buffer);
        return buffer;
    }
    std::string latestVersion() const {
        return text(0);
    }
    std::string latestUrl() const {
        return text(1);
    }
    std::string releaseNotes() const {
        return text(2);
    }
    unsigned latestBuild() const {
        return hooks().number(plugin_->effect(), 0);
    }

    // Members are destroyed in reverse order, so the plug-in closes first, while its folders and
    // variables still exist, and the HOME override ends before the folder it names is removed.
    // Keep plugin_ last.
    ConfigHome config_;
#if !defined(_WIN32)
    TempFolder workspaceHome_;
    std::optional<tavren::test::ScopedVariable> home_;
#endif
    std::string mark_;
    std::unique_ptr<HostedPlugin> plugin_;
};

// --- Identity ---------------------------------------------------------------------------------

TEST_F(UpdateClientTest, IdentityIsThisBuildsAndTheLibraryItWasLoadedFrom) {
    EXPECT_EQ(text(5), "TavrenGrind");
    EXPECT_EQ(text(4), "1.0.0");
    EXPECT_EQ(hooks().number(plugin_->effect(), 1), 20261125u);
    const std::string path = text(3);
    const std::string library = TAVREN_HOOKS_PLUGIN;
    const std::string name = library.substr(library.find_last_of("/\\") + 1);
    // Guards the substr below: with a path shorter than the name, the unsigned subtraction would
    // wrap and substr would throw.
    ASSERT_GE(path.size(), name.size());
    EXPECT_EQ(path.substr(path.size() - name.size()), name);
    EXPECT_EQ(hooks().state(plugin_->effect()), Idle);
}

struct FallbackCase {
    const char* name;
    const char* vstDir; // null: no settings file; "@" is replaced by an existing folder
    bool usesVstDir;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// struct. Without it a parameter is printed as raw bytes, pointers included, which differ between
// runs.
void PrintTo(const FallbackCase& c, std::ostream* os) {
    *os << c.name;
}

// Inherits the whole setup and adds only the parameter; a separate class is needed because TEST_P
// takes its suite name from it.
class FallbackPathTest : public UpdateClientTest,
                         public ::testing::WithParamInterface<FallbackCase> {};

// The settings are written after SetUp has loaded the plug-in, so the test also relies on the path
// being worked out at each call and not remembered from loading.
TEST_P(FallbackPathTest, VstDirCountsOnlyWhenItNamesSomethingThatExists) {
    const FallbackCase& c = GetParam();
    TempFolder existing;
    std::string vstDir = c.vstDir != nullptr ? c.vstDir : "";
    if (vstDir == "@") vstDir = existing.path();
    // Null and empty are different cases: null writes no settings file at all, while an empty
    // string writes a "VstDir=" line without a value. Both must lead to the default folder.
    if (c.vstDir != nullptr) writeUserFile("settings.ini", "[Updates]\nVstDir=" + vstDir + "\n");
#if defined(_WIN32)
    const std::string defaultFolder = "C:\\Program Files\\VstPlugins";
    const std::string file = "TavrenGrind.dll";
#else
    const std::string defaultFolder = workspaceHome_.path() + "/.vst";
    const std::string file = "TavrenGrind.so";
#endif
    const std::string expected = (c.usesVstDir ? vstDir : defaultFolder) + separator() + file;
    EXPECT_EQ(textOf(hooks().fallbackPath), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FallbackPathTest,
                         ::testing::Values(FallbackCase{"NoSettings", nullptr, false},
                                           FallbackCase{"ExistingFolder", "@", true},
                                           FallbackCase{"MissingFolder", "/no/such/folder/anywhere",
                                                        false},
                                           FallbackCase{"EmptyValue", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Release URL ------------------------------------------------------------------------------

struct ReleaseUrlCase {
    const char* name;
    const char* settings;     // settings.ini, null for none
    const char* localFile;    // release_url.txt, null for none
    const char* overrideFile; // the workspace's public_url.txt, null for none
    std::string expected;
};
void PrintTo(const ReleaseUrlCase& c, std::ostream* os) {
    *os << c.name;
}

class ReleaseUrlTest : public UpdateClientTest,
                       public ::testing::WithParamInterface<ReleaseUrlCase> {};

// The order tested is TunnelUrl in settings.ini, then release_url.txt, then the workspace's
// public_url.txt. A source whose first line is empty after trimming is passed over, and its later
// lines are not looked at.
TEST_P(ReleaseUrlTest, FirstSourceWithANonEmptyFirstLineWins) {
    const ReleaseUrlCase& c = GetParam();
    if (c.settings != nullptr) writeUserFile("settings.ini", c.settings);
    if (c.localFile != nullptr) writeUserFile("release_url.txt", c.localFile);
#if defined(_WIN32)
    // The workspace is on drive d:, which the prefix does not have: a case passes without the
    // file unless the file is what it is about.
    if (c.overrideFile != nullptr && c.localFile == nullptr && c.settings == nullptr)
        GTEST_SKIP() << "the workspace's drive d: is not mapped here";
    // Skips a case whose expected value begins the override's text, meaning the override should
    // win, as in EmptyFirstLineCountsAsAbsent. TunnelWins expects another URL and still runs. The
    // empty check is needed because find("") returns 0 for every string.
    if (c.overrideFile != nullptr && std::string(c.overrideFile).find(c.expected) == 0 &&
        !c.expected.empty())
        GTEST_SKIP() << "the workspace's drive d: is not mapped here";
#else
    if (c.overrideFile != nullptr) {
        tavren::platform::createFolder(workspaceHome_.file("OrbitScratch"));
        tavren::platform::createFolder(workspaceHome_.file("OrbitScratch/releases"));
        writeFile(workspaceHome_.file("OrbitScratch/releases/public_url.txt"), c.overrideFile);
    }
#endif
    EXPECT_EQ(textOf(hooks().releaseUrl), c.expected);
}

// The prefix is 20 characters, so the whole is 620 and the expected cut at 511 keeps 491 of the
// letters. It is a global because its case holds a pointer from c_str(), which must remain valid
// until the test runs.
const std::string kLongUrl = "http://long.invalid/" + std::string(600, 'a');

// Two kinds of trimming are told apart. In settings.ini, section and key match in any case and
// quotes are removed, but blanks inside the quotes stay. In the text files only trailing spaces
// and the line end go, so a leading space and a tab before the trailing spaces survive.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseUrlTest,
    ::testing::Values(
        ReleaseUrlCase{"TunnelWins", "[Updates]\nTunnelUrl=http://tunnel.invalid\n",
                       "http://local.invalid\n", "http://override.invalid\n",
                       "http://tunnel.invalid"},
        ReleaseUrlCase{"TunnelQuotedAndPadded",
                       "[updates]\n  tunnelurl =  \" http://t.invalid \" \n", nullptr, nullptr,
                       " http://t.invalid "},
        ReleaseUrlCase{"EmptyTunnelFallsToLocalFile", "[Updates]\nTunnelUrl=\n",
                       "http://local.invalid\n", nullptr, "http://local.invalid"},
        ReleaseUrlCase{"LocalFileOverOverride", nullptr, "http://local.invalid\n",
                       "http://override.invalid\n", "http://local.invalid"},
        ReleaseUrlCase{"EmptyFirstLineCountsAsAbsent", nullptr, "\nhttp://later.invalid\n",
                       "http://override.invalid\n", "http://override.invalid"},
        ReleaseUrlCase{"BlankFirstLineCountsAsAbsent", nullptr, "   \r\n\nhttp://later.invalid\n",
                       nullptr, ""},
        ReleaseUrlCase{"TrailingSpacesAndLineEndRemoved", nullptr, "http://local.invalid/ \r\n",
                       nullptr, "http://local.invalid/"},
        ReleaseUrlCase{"LeadingSpaceAndTabsStay", nullptr, " \thttp://local.invalid\t  \n", nullptr,
                       " \thttp://local.invalid\t"},
        ReleaseUrlCase{"FirstLineCutAt511", nullptr, kLongUrl.c_str(), nullptr,
                       kLongUrl.substr(0, 511)},
        ReleaseUrlCase{"OverrideAlone", nullptr, nullptr, "http://override.invalid  \n",
                       "http://override.invalid"},
        ReleaseUrlCase{"Nothing", nullptr, nullptr, nullptr, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The manifest and what it decides -----------------------------------------------------------

struct ManifestCase {
    const char* name;
    std::string manifest;
    int state;
    std::string version;
    unsigned build;
    std::string url;
    std::string notes;
};
void PrintTo(const ManifestCase& c, std::ostream* os) {
    *os << c.name;
}

class ManifestTest : public UpdateClientTest, public ::testing::WithParamInterface<ManifestCase> {};

// The check must come first, since the getters report what it stored. Each case has a fresh
// plug-in, so an empty version or a zero build means that nothing was read for the product.
TEST_P(ManifestTest, EntryIsReadAndComparedWithThisBuild) {
    const ManifestCase& c = GetParam();
    defaultServes(c.manifest);
    EXPECT_EQ(check(), c.state);
    EXPECT_EQ(latestVersion(), c.version);
    EXPECT_EQ(latestBuild(), c.build);
    EXPECT_EQ(latestUrl(), c.url);
    EXPECT_EQ(releaseNotes(), c.notes);
}

// The build is inserted as text, not as a number, so cases can pass forms an integer could not
// express: a quoted number, an empty string, or 99999999999, which is beyond 32 bits.
std::string entry(const char* version, const char* build) {
    return std::string(R"({"TavrenGrind": {"version": ")") + version + R"(", "build": )" + build +
           R"(, "url": "https://r.invalid/x.zip", "notes": "n"}})";
}

// A higher version or a higher build is enough on its own: 0.9.0 with build 20261126 counts as an
// update to 1.0.0 with 20261125. A missing version part counts as zero, so "1.0" equals 1.0.0.
// Builds are unsigned 32-bit, so 99999999999 becomes 4294967295.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestTest,
    ::testing::Values(
        ManifestCase{"NewerVersionOlderBuild", kAvailable, UpdateAvailable, "v1.0.1", 20261124,
                     "https://releases.invalid/TavrenGrind-1.0.1.zip", "Smoother dive"},
        ManifestCase{"OlderVersionNewerBuild", entry("0.9.0", "20261126"), UpdateAvailable, "0.9.0",
                     20261126, "https://r.invalid/x.zip", "n"},
        ManifestCase{"SameVersionSameBuild", entry("1.0.0", "20261125"), UpToDate, "1.0.0",
                     20261125, "https://r.invalid/x.zip", "n"},
        ManifestCase{"ShortVersionBuildZero", entry("1.0", "0"), UpToDate, "1.0", 0,
                     "https://r.invalid/x.zip", "n"},
        ManifestCase{"QuotedBuildAsBare", entry("1.0.0", "\"20261126\""), UpdateAvailable, "1.0.0",
                     20261126, "https://r.invalid/x.zip", "n"},
        ManifestCase{"EmptyBuildIsZero", entry("1.0.0", "\"\""), UpToDate, "1.0.0", 0,
                     "https://r.invalid/x.zip", "n"},
        ManifestCase{"BuildOverflowIsLargest", entry("1.0.0", "99999999999"), UpdateAvailable,
                     "1.0.0", 4294967295u, "https://r.invalid/x.zip", "n"},
        ManifestCase{"NegativeBuildWrapsAsStrtoul", entry("1.0.0", "-1"), UpdateAvailable, "1.0.0",
                     4294967295u, "https://r.invalid/x.zip", "n"},
        ManifestCase{"SuffixEndsVersion", entry("1.0.0-beta", "1"), UpToDate, "1.0.0-beta", 1,
                     "https://r.invalid/x.zip", "n"},
        ManifestCase{"NotesCutAtComma",
                     R"({"TavrenGrind":{"version":"1.0.0","build":1,"notes":"Faster, smaller",)"
                     R"("url":"u"}})",
                     UpToDate, "1.0.0", 1, "u", "Faster"},
        ManifestCase{
            "UrlFromTheNextEntry",
            "{\n\"TavrenGrind\": {\"version\": \"1.0.2\", \"build\": 5},\n"
            "\"TavrenOther\": {\"version\": \"3.0\", \"url\": \"https://other.invalid/o\"}\n}",
            UpdateAvailable, "1.0.2", 5, "https://other.invalid/o", ""},
        ManifestCase{"ProductNotListed", R"({"TavrenOther": {"version": "9.9.9", "build": 1}})",
                     UpToDate, "", 0, "", ""},
        ManifestCase{"ProductKeyIsCaseSensitive", R"({"tavrengrind": {"version": "9.9.9"}})",
                     UpToDate, "", 0, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Sources, in order --------------------------------------------------------------------------

TEST_F(UpdateClientTest, ReleaseUrlThatFailsLeavesTheDecisionToTheDefaultLocation) {
    releaseUrl(servers().origin(plain) + "/status/404/" + mark_ + "\n");
    defaultServes(kAvailable);
    EXPECT_EQ(check(), UpdateAvailable);
    const std::vector<Seen> seen = seenWith(mark_);
    // Has to be an ASSERT, as the lines below index both entries. Their order in the log also
    // shows that the release URL is asked before the default.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].path, "/status/404/" + mark_ + "/version_manifest.json");
    EXPECT_EQ(seen[1].path, "/body/" + hex(kAvailable) + "/" + mark_ + kDefaultPath);
}

TEST_F(UpdateClientTest, ReleaseUrlThatAnswersDecidesAndTheDefaultIsNotAsked) {
    // The two sources give different manifests, so UpdateAvailable proves that the release URL
    // decided. The count of one then proves that the default was not even contacted.
    releaseUrl(releaseBody(kAvailable));
    defaultServes(kCurrent);
    EXPECT_EQ(check(), UpdateAvailable);
    EXPECT_EQ(seenWith(mark_).size(), 1u);
}

TEST_F(UpdateClientTest, EveryManifestRequestCarriesCacheBusterNoCacheAndUserAgent) {
    // The value of t is the time in whole seconds, so it must lie between the clock readings taken
    // before and after the check. Both ends are inclusive because all of it can happen within one
    // second.
    const auto before = static_cast<long long>(std::time(nullptr));
    releaseUrl(servers().origin(plain) + "/status/404/" + mark_);
    defaultServes(kCurrent);
    EXPECT_EQ(check(), UpToDate);
    const auto after = static_cast<long long>(std::time(nullptr));
    const std::vector<Seen> seen = seenWith(mark_);
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& s : seen) {
        // Stops before front() and stoll, neither of which can take an empty string.
        ASSERT_FALSE(s.t.empty()) << s.path;
        EXPECT_EQ(s.t.find_first_not_of("0123456789"), std::string::npos) << s.t;
        EXPECT_NE(s.t.front(), '0');
        EXPECT_GE(std::stoll(s.t), before);
        EXPECT_LE(std::stoll(s.t), after);
        EXPECT_EQ(s.userAgent, kUserAgent);
        EXPECT_NE(s.cacheControl.find("no-cache"), std::string::npos) << s.cacheControl;
    }
}

TEST_F(UpdateClientTest, FailedCheckAfterAGoodOneKeepsTheManifestFields) {
    defaultServes(kAvailable);
    ASSERT_EQ(check(), UpdateAvailable);
    // Same plug-in instance as the good check, so the fields compared below are those the first
    // check stored. Only the state may change.
    setDefault(servers().origin(plain) + "/status/404/" + mark_);
    EXPECT_EQ(check(), CheckFailed);
    EXPECT_EQ(latestVersion(), "v1.0.1");
    EXPECT_EQ(latestBuild(), 20261124u);
    EXPECT_EQ(latestUrl(), "https://releases.invalid/TavrenGrind-1.0.1.zip");
    EXPECT_EQ(releaseNotes(), "Smoother dive");
}

TEST_F(UpdateClientTest, ManifestWithoutTheProductKeepsEarlierFieldsAndIsUpToDate) {
    defaultServes(kAvailable);
    ASSERT_EQ(check(), UpdateAvailable);
    // A manifest without the product is still a valid answer, so the state becomes UpToDate and
    // not CheckFailed. The version that remains is from the first manifest, not the 2.0.0 listed
    // for the other product.
    defaultServes(R"({"TavrenOther": {"version": "2.0.0"}})");
    EXPECT_EQ(check(), UpToDate);
    EXPECT_EQ(latestVersion(), "v1.0.1");
}

#if !defined(_WIN32)
// The workspace's manifest file; Windows keeps it on drive d:, which the Wine prefix has not.
struct OverrideCase {
    const char* name;
    std::size_t length;
    bool used;
};
void PrintTo(const OverrideCase& c, std::ostream* os) {
    *os << c.name;
}

class OverrideManifestTest : public UpdateClientTest,
                             public ::testing::WithParamInterface<OverrideCase> {};

// The file and the server give different results, and the number of marked requests shows whether
// the server was asked. No release URL is set, so falling through costs exactly one request.
TEST_P(OverrideManifestTest, UsedWithoutAnyRequestOnlyFromOneTo99999Bytes) {
    const OverrideCase& c = GetParam();
    // Trailing spaces bring the manifest to the exact length without changing its meaning. A
    // length too short for a real manifest gets "x" instead, which names no product, so the
    // one-byte file is used and gives UpToDate.
    std::string manifest = c.length >= kAvailable.size() ? kAvailable : std::string("x");
    manifest.resize(c.length, ' ');
    tavren::platform::createFolder(workspaceHome_.file("OrbitScratch"));
    writeFile(workspaceHome_.file("OrbitScratch/version_manifest.json"), manifest);
    defaultServes(kCurrent);
    const int state = check();
    const std::size_t requests = seenWith(mark_).size();
    if (c.used) {
        EXPECT_EQ(requests, 0u);
        EXPECT_EQ(state, c.length >= kAvailable.size() ? UpdateAvailable : UpToDate);
    } else {
        EXPECT_EQ(requests, 1u);
        // The state alone would not do, as an ignored file and a file without the product both
        // give UpToDate. The version 1.0.0 shows that the server's manifest was read.
        EXPECT_EQ(state, UpToDate);
        EXPECT_EQ(latestVersion(), "1.0.0");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OverrideManifestTest,
                         ::testing::Values(OverrideCase{"Empty", 0, false},
                                           OverrideCase{"OneByte", 1, true},
                                           OverrideCase{"Largest", 99999, true},
                                           OverrideCase{"TooLarge", 100000, false}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

// --- Servers that must not be trusted or waited for -----------------------------------------

struct BadServerCase {
    const char* name;
    Kind kind;
    const char* route; // "%" is replaced by a good manifest's hex digits
    int state;
};
void PrintTo(const BadServerCase& c, std::ostream* os) {
    *os << c.name;
}

class BadServerTest : public UpdateClientTest,
                      public ::testing::WithParamInterface<BadServerCase> {};

// Each case ends within its time-outs: the test's own time limit (CTest) is what would catch
// a hang.
TEST_P(BadServerTest, CheckEndsInTheStateTheServerDeserves) {
    const BadServerCase& c = GetParam();
    std::string route = c.route;
    // Only the first "%" is replaced, and a route without one is used as it stands. "/body/" has
    // none and becomes "/body//" plus the mark, which is a body of no digits and thus an empty
    // answer.
    const std::size_t at = route.find('%');
    if (at != std::string::npos) route.replace(at, 1, hex(kAvailable));
    setDefault(servers().origin(c.kind) + route + "/" + mark_);
    EXPECT_EQ(check(), c.state);
}

// The good cases are controls for the bad ones. HttpsGood uses the same route and body as the two
// certificate cases, so only the certificate can explain their failure, and the accepted redirect
// shows that it is the step from HTTPS to HTTP that is refused. Two mebibytes is over the one
// mebibyte limit for text.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadServerTest,
    ::testing::Values(BadServerCase{"HttpsGood", tls, "/body/%", UpdateAvailable},
                      BadServerCase{"RedirectOnTheSameServer", tls, "/redirect/%", UpdateAvailable},
                      BadServerCase{"Silent", plain, "/silent", CheckFailed},
                      BadServerCase{"Trickling", plain, "/trickle", CheckFailed},
                      BadServerCase{"TwoMebibytes", plain, "/huge", CheckFailed},
                      BadServerCase{"TwoMebibytesChunked", plain, "/huge-chunked", CheckFailed},
                      BadServerCase{"RedirectToFile", plain, "/to-file", CheckFailed},
                      BadServerCase{"RedirectFromHttpsToHttp", tls, "/to-http/%", CheckFailed},
                      BadServerCase{"CertificateForAnotherName", tlsWrongName, "/body/%",
                                    CheckFailed},
                      BadServerCase{"UntrustedAuthority", tlsUntrusted, "/body/%", CheckFailed},
                      BadServerCase{"StatusServerError", plain, "/status/500", CheckFailed},
                      BadServerCase{"EmptyBody", plain, "/body/", CheckFailed}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadReleaseUrlCase {
    const char* name;
    std::string releaseUrl;
};
void PrintTo(const BadReleaseUrlCase& c, std::ostream* os) {
    *os << c.name;
}

class BadReleaseUrlTest : public UpdateClientTest,
                          public ::testing::WithParamInterface<BadReleaseUrlCase> {};

// The default serves an available update, so that state can only be reached if the bad URL neither
// ends the check nor supplies an answer.
TEST_P(BadReleaseUrlTest, FailsLikeAnUnreachableOneAndTheDefaultDecides) {
    releaseUrl(GetParam().releaseUrl);
    defaultServes(kAvailable);
    EXPECT_EQ(check(), UpdateAvailable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadReleaseUrlTest,
    ::testing::Values(BadReleaseUrlCase{"FileScheme", "file:///etc"},
                      BadReleaseUrlCase{"FtpScheme", "ftp://127.0.0.1:1"},
                      BadReleaseUrlCase{"LeadingSpace", " http://127.0.0.1:1"},
                      BadReleaseUrlCase{"HostTooLong", "http://" + std::string(256, 'h')},
                      BadReleaseUrlCase{"PathTooLong",
                                        "http://127.0.0.1:1/" + std::string(1000, 'p')},
                      BadReleaseUrlCase{"NoHost", "http:///x"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The client outlived by its check --------------------------------------------------------

TEST_F(UpdateClientTest, ClientDestroyedDuringACheckIsLeftAlone) {
    // The server holds back this answer until "/release" is requested, which keeps the check in
    // progress for as long as the test needs.
    setDefault(servers().origin(plain) + "/hold/" + hex(kAvailable) + "/" + mark_);
    // Captures the effect pointer by value, so the thread does not touch plugin_ while the main
    // thread closes it.
    std::thread check([effect = plugin_->effect()] { hooks().check(effect); });
    // The check has reached the server and is waiting for its answer.
    for (int tries = 0; tries < 500 && seenWith(mark_).empty(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(seenWith(mark_).size(), 1u);
    // The order is the point of the test: close while the answer is held, then let it go, then
    // wait for the thread. Released first, the check could finish while the client still existed.
    plugin_->close();
    fetch(servers().origin(plain) + "/release");
    check.join();
    EXPECT_EQ(hooks().state(plugin_->effect()), -1) << "the closed instance is gone";
}

// --- The downloads ----------------------------------------------------------------------------

struct TextCase {
    const char* name;
    std::string route;
    bool ok;
};
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class GetTextTest : public UpdateClientTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(GetTextTest, BodyUpToOneMebibyteIsAccepted) {
    const TextCase& c = GetParam();
    // Much smaller than the largest body asked for, so the one mebibyte case also covers a reply
    // that does not fit the caller's buffer.
    std::string body(1 << 16, '\0');
    int length = -1;
    const int ok = hooks().getText((servers().origin(plain) + c.route).c_str(), body.data(),
                                   static_cast<int>(body.size()), &length);
    EXPECT_EQ(ok != 0, c.ok);
    if (c.ok) {
        // "/bytes/" is 7 characters, so what follows it is the requested size: "/bytes/1048576"
        // gives "1048576". Starting length at -1 makes sure that a hook that never sets it cannot
        // pass.
        EXPECT_EQ(std::to_string(length), c.route.substr(7));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GetTextTest,
                         ::testing::Values(TextCase{"OneByte", "/bytes/1", true},
                                           TextCase{"OneMebibyte", "/bytes/1048576", true},
                                           TextCase{"PastOneMebibyte", "/bytes/1048577", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FileCase {
    const char* name;
    std::string route;
    bool ok;
    long long onDisk; // -1: no file
};
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class GetFileTest : public UpdateClientTest, public ::testing::WithParamInterface<FileCase> {};

// Success and the file left behind are checked separately, because a download can fail and still
// leave its bytes: exactly 1024 bytes is a failure with 1024 on disk, one more is a success.
TEST_P(GetFileTest, MoreThan1024BytesIsSuccessAndWhatWasWrittenStays) {
    const FileCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder.file("TavrenUpdater.exe");
    const int ok =
        hooks().getFile((servers().origin(tls) + c.route + "/" + mark_).c_str(), path.c_str());
    EXPECT_EQ(ok != 0, c.ok);
    if (c.onDisk < 0) {
        EXPECT_FALSE(fileExists(path));
    } else {
        ASSERT_TRUE(fileExists(path));
        EXPECT_EQ(static_cast<long long>(readFile(path).size()), c.onDisk);
    }
}

// The 2 << 20 is 2097152 bytes, which shows that the one mebibyte limit on text does not apply to
// files. An error status or a refused redirect must not even create the file.
INSTANTIATE_TEST_SUITE_P(Cases, GetFileTest,
                         ::testing::Values(FileCase{"Exactly1024", "/bytes/1024", false, 1024},
                                           FileCase{"Just1025", "/bytes/1025", true, 1025},
                                           FileCase{"TwoMebibytes", "/huge", true, 2 << 20},
                                           FileCase{"NotFound", "/status/404", false, -1},
                                           FileCase{"RedirectToHttp", "/to-http/00", false, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateClientTest, PostSendsBodyAndHeadersAndReportsTheStatus) {
    const std::string url = servers().origin(plain) + "/status/202/" + mark_;
    EXPECT_EQ(hooks().post(
                  url.c_str(), "{\"a\":1}",
                  "Content-Type: application/json\r\nX-Tavren-Client: TavrenAudioSuite\r\n", 3000),
              202);
    // The log is shared with other tests, so every line is searched instead of expecting a fixed
    // position. The mark in the path ensures that an equal line comes from this request.
    bool seen = false;
    for (const std::string& line : postsSeen())
        if (line ==
            "POST /status/202/" + mark_ + "\tapplication/json\t" + kUserAgent + "\t{\"a\":1}")
            seen = true;
    EXPECT_TRUE(seen);
    // The phases' sum bounds the request: a server that never answers costs the test a second.
    const std::string silent = servers().origin(plain) + "/silent/" + mark_;
    // The 250 milliseconds apply to each phase of the request, not to the whole. The result 0
    // stands for no status, which no real HTTP answer can be mistaken for.
    EXPECT_EQ(hooks().post(silent.c_str(), "{}", "", 250), 0);
}

} // namespace
