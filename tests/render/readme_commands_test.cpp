// The README's commands, run as written against this build wherever they need no display and no
// second machine: the renderer's examples on small generated inputs, what make demo runs, the
// installation into a fresh home folder and the host scanner's check of it.
#include "tests/render/shell_command.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using tavren::test::CommandOutcome;
using tavren::test::lines;
using tavren::test::runShell;
using tavren::test::shellQuoted;
using tavren::test::TempFolder;
namespace fs = std::filesystem;

// One command of a ```sh block, continuation lines joined, with the comment lines that follow
// it (where the README shows what it prints).
struct ReadmeCommand {
    std::string text;
    std::vector<std::string> shownOutput;
};

std::vector<ReadmeCommand> readmeCommands() {
    const std::string readme =
        tavren::test::readFile(std::string(TAVREN_SOURCE_DIR) + "/README.md");
    std::vector<ReadmeCommand> commands;
    bool inBlock = false;
    std::string pending;
    for (const std::string& line : lines(readme)) {
        if (line.rfind("```", 0) == 0) {
            inBlock = !inBlock && line == "```sh";
            continue;
        }
        if (!inBlock) continue;
        if (line.rfind("#", 0) == 0) {
            if (pending.empty() && !commands.empty() && line.size() > 2)
                commands.back().shownOutput.push_back(line.substr(2));
            continue;
        }
        if (!line.empty() && line.back() == '\\') {
            pending += line.substr(0, line.size() - 1);
            continue;
        }
        pending += line;
        if (!pending.empty()) commands.push_back({pending, {}});
        pending.clear();
    }
    return commands;
}

std::vector<ReadmeCommand> commandsStartingWith(const std::string& start) {
    std::vector<ReadmeCommand> found;
    for (const ReadmeCommand& c : readmeCommands())
        if (c.text.rfind(start, 0) == 0) found.push_back(c);
    return found;
}

// The words after -o and --snapshot: the files a command promises.
std::vector<std::string> promisedFiles(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : command + " ") {
        if (c == ' ') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    std::vector<std::string> files;
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == "-o" || words[i] == "--snapshot") files.push_back(words[i + 1]);
    return files;
}

void writeTone(const std::string& path, int format, int channels, int sampleRate, double seconds) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    const auto frames = static_cast<sf_count_t>(seconds * sampleRate);
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(0.5 * std::sin(0.05 * static_cast<double>(i)));
    EXPECT_EQ(sf_writef_float(file, samples.data(), frames), frames);
    sf_close(file);
}

std::string withTools(const std::string& command) {
    return "PATH=" + shellQuoted(TAVREN_TOOLS_DIR) + ":\"$PATH\"; " + command;
}

TEST(Readme, EveryRendererExampleRunsAsWritten) {
    const std::vector<ReadmeCommand> examples = commandsStartingWith("tavrengrind-render");
    ASSERT_GE(examples.size(), 10u) << "the README's examples were not found";

    // The inputs the examples name, small: a second each, the looped one long enough for its
    // dive at 6.5 s at a low rate.
    TempFolder folder;
    writeTone(folder.file("drums.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 1.0);
    writeTone(folder.file("bass.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100, 1.0);
    writeTone(folder.file("vocal.aiff"), SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, 48000, 1.0);
    writeTone(folder.file("loop.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 8000, 7.0);
    tavren::test::writeFile(folder.file("my-sound.txt"), "TAVRENGRIND_V1:3:0.25,\n");

    for (const ReadmeCommand& example : examples) {
        SCOPED_TRACE(example.text);
        // Drawing text loads fontconfig, whose caches live as long as the process and read as
        // leaks to a sanitizer build; the renderer's own memory is checked elsewhere.
        const bool draws = example.text.find("--snapshot") != std::string::npos;
        const CommandOutcome run =
            runShell(folder.path(), (draws ? "export LSAN_OPTIONS=detect_leaks=0; " : "") +
                                        withTools(example.text));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "") << "an example of the README should not need a warning";
        for (const std::string& file : promisedFiles(example.text))
            EXPECT_TRUE(tavren::test::fileExists(folder.file(file))) << file;
        if (example.text.find("--list-programs") != std::string::npos) {
            EXPECT_EQ(lines(run.out).size(), 30u) << run.out;
        }
        if (example.text.find("--list-params") != std::string::npos) {
            EXPECT_EQ(lines(run.out).size(), 26u) << run.out;
            EXPECT_NE(run.out.find("900 ms"), std::string::npos) << run.out;
        }
    }
}

TEST(Readme, MakeDemoPrintsWhatTheReadmeSaysAndWritesFourLoops) {
    const std::string makefile =
        tavren::test::readFile(std::string(TAVREN_SOURCE_DIR) + "/Makefile");
    ASSERT_NE(makefile.find("scripts/demo.sh build/release/tools demo"), std::string::npos)
        << "make demo no longer runs scripts/demo.sh";
    TempFolder folder;
    const CommandOutcome run = runShell(
        folder.path(), "bash " + shellQuoted(std::string(TAVREN_SOURCE_DIR) + "/scripts/demo.sh") +
                           " " + shellQuoted(TAVREN_TOOLS_DIR) + " demo");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* shown : {"Name      TavrenGrind", "Vendor    ", "Version   ",
                              "26 parameters:", "30 programs:", "State chunk (",
                              "TAVRENGRIND_V1:", "The demo files are in "})
        EXPECT_NE(run.out.find(shown), std::string::npos) << shown;
    for (const char* file : {"00-tavren-heavy-rock-dive.wav", "05-2-bit-neuro-fold.wav",
                             "13-slow-tape-stop-crush.wav", "22-extreme-1-5-bit-gate.wav"})
        EXPECT_TRUE(tavren::test::fileExists(folder.file(std::string("demo/") + file))) << file;
}

bool hasDebugInformation(const std::string& file) {
    const CommandOutcome run =
        runShell(".", "readelf -S --wide " + shellQuoted(file) + " | grep -c '\\.debug_info'");
    return run.out != "0\n";
}

// make install runs scripts/install.sh on the release build; here it runs on this build, into
// a home folder of its own, which the README's scanner line then reads through ~.
TEST(Readme, InstallPutsEachFileWhereTheReadmeSaysAndTheScannerFindsThePlugIn) {
    const std::string makefile =
        tavren::test::readFile(std::string(TAVREN_SOURCE_DIR) + "/Makefile");
    ASSERT_NE(makefile.find("scripts/install.sh build/release \"$(PREFIX)\" \"$(VSTDIR)\""),
              std::string::npos)
        << "make install no longer runs scripts/install.sh";
    TempFolder home;
    const std::string vst = home.file(".vst"), prefix = home.file(".local"),
                      lv2 = home.file(".lv2");
    const CommandOutcome install = runShell(
        home.path(), "bash " + shellQuoted(std::string(TAVREN_SOURCE_DIR) + "/scripts/install.sh") +
                         " " + shellQuoted(TAVREN_BUILD_DIR) + " " + shellQuoted(prefix) + " " +
                         shellQuoted(vst) + " 1 " + shellQuoted(lv2));
    ASSERT_EQ(install.exitCode, 0) << install.err;

    const std::string plugin = vst + "/TavrenGrind.so";
    for (const std::string& file :
         {plugin, vst + "/.debug/TavrenGrind.so.debug", prefix + "/bin/tavrengrind-render",
          prefix + "/bin/tavrengrind-info", prefix + "/bin/tavrengrind-snapshot",
          lv2 + "/TavrenGrind.lv2/"}) {
        EXPECT_TRUE(tavren::test::fileExists(file)) << file;
        EXPECT_NE(install.out.find(file), std::string::npos) << install.out;
    }
    for (const char* file : {"manifest.ttl", "TavrenGrind.ttl", "presets.ttl", "TavrenGrind.so"})
        EXPECT_TRUE(tavren::test::fileExists(lv2 + "/TavrenGrind.lv2/" + file)) << file;
    EXPECT_FALSE(hasDebugInformation(plugin)) << "the plug-in is installed stripped";
    EXPECT_FALSE(hasDebugInformation(lv2 + "/TavrenGrind.lv2/TavrenGrind.so"));
    EXPECT_FALSE(hasDebugInformation(prefix + "/bin/tavrengrind-render"));
    EXPECT_TRUE(hasDebugInformation(vst + "/.debug/TavrenGrind.so.debug"));

    const CommandOutcome info =
        runShell(home.path(),
                 shellQuoted(prefix + "/bin/tavrengrind-info") + " --brief " + shellQuoted(plugin));
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("26 parameters, 30 programs"), std::string::npos) << info.out;

    // The installed renderer draws the editor with the snapshot tool installed beside it.
    const CommandOutcome picture =
        runShell(home.path(), "LSAN_OPTIONS=detect_leaks=0 " +
                                  shellQuoted(prefix + "/bin/tavrengrind-render") + " --plugin " +
                                  shellQuoted(plugin) + " --seconds 0.2 --snapshot picture.png");
    ASSERT_EQ(picture.exitCode, 0) << picture.err;
    EXPECT_TRUE(tavren::test::fileExists(home.file("picture.png")));

    const std::vector<ReadmeCommand> scans = commandsStartingWith("LD_LIBRARY_PATH=");
    ASSERT_EQ(scans.size(), 1u) << "the README's scanner line was not found";
    if (!fs::exists("/usr/lib/ardour7/ardour-vst-scanner"))
        GTEST_SKIP() << "no Ardour 7 scanner on this machine";
    // A sanitizer build of the plug-in brings its runtime into the scanner late; that is
    // accepted as it is, as in the host test.
    const CommandOutcome scan =
        runShell(home.path(), "export HOME=" + shellQuoted(home.path()) +
                                  "; unset XDG_CACHE_HOME; export ASAN_OPTIONS="
                                  "verify_asan_link_order=0:detect_leaks=0; " +
                                  scans[0].text + " 2>&1");
    ASSERT_EQ(scan.exitCode, 0) << scan.out;
    const std::vector<std::string> printed = lines(scan.out);
    const std::vector<std::string>& shown = scans[0].shownOutput;
    ASSERT_EQ(printed.size(), shown.size()) << scan.out;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // The README writes the home folder as ~ and leaves out the cache file's hash.
        std::string expected = shown[i];
        for (std::size_t at; (at = expected.find("~/")) != std::string::npos;)
            expected.replace(at, 1, home.path());
        const std::size_t gap = expected.find("...");
        if (gap == std::string::npos) {
            EXPECT_EQ(printed[i], expected);
        } else {
            EXPECT_EQ(printed[i].substr(0, gap), expected.substr(0, gap));
            const std::string tail = expected.substr(gap + 3);
            EXPECT_EQ(
                printed[i].substr(printed[i].size() - std::min(printed[i].size(), tail.size())),
                tail);
        }
    }
}

} // namespace
