// Runs the built renderer as a separate process on real files in a fresh folder.
#include "tests/render/shell_command.h"
#include "tests/support/temp_folder.h"

#include "platform/gfx.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using tavren::test::TempFolder;
namespace fs = std::filesystem;

// Runs the renderer or the info tool as a child process in the fixture's folder and judges it from
// outside: exit code, output streams, the files it leaves and the samples decoded from them. Audio
// inputs are generated sine tones, so lengths, rates and samples are known beforehand. Many tests
// walk a table of cases, and the cases of one test share the folder, so files from one case are
// still there for the next unless removed. Rendered files that fail a check can be copied out of
// that folder for listening.
constexpr double kTwoPi = 6.283185307179586;

using Outcome = tavren::test::CommandOutcome;
using tavren::test::lines;

// Runs the renderer inside folder.
Outcome render(const TempFolder& folder, const std::vector<std::string>& args,
               const std::string& program = TAVREN_RENDER) {
    // File names in args can be relative because the command runs in the folder. Passing another
    // program reuses this for the info tool and for the renderer with the small RF64 limit.
    return tavren::test::runShell(folder.path(), tavren::test::commandLine(program, args));
}

// Names in the top level of the folder, hidden files included but subfolders not entered. A set
// makes two listings comparable whatever order the directory is read in.
std::set<std::string> filesIn(const TempFolder& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        names.insert(entry.path().filename().string());
    return names;
}

// A decoded file, held whole in memory with its format as libsndfile reports it.
struct Audio {
    int sampleRate = 0;
    int channels = 0;
    int format = 0;
    std::vector<float> samples; // interleaved
    // Counts samples per channel: 8820 interleaved values in stereo are 4410 frames.
    sf_count_t frames() const { return static_cast<sf_count_t>(samples.size()) / channels; }
};

// A sine with a different frequency per channel, at half scale.
void writeTone(const std::string& path, int format, int channels, int sampleRate,
               sf_count_t frames) {
    // For writing, libsndfile takes rate, channels and format from this struct, so they must be
    // set before sf_open.
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // A fatal assertion needs a function returning void, and it leaves only this helper: the
    // calling test goes on.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    // Channel 0 gets 220 Hz and channel 1 gets 330 Hz, so swapped or merged channels show up when
    // samples are compared.
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(i * channels + c)] = static_cast<float>(
                0.5 * std::sin(kTwoPi * (220.0 + 110.0 * c) * static_cast<double>(i) / sampleRate));
    EXPECT_EQ(sf_writef_float(file, samples.data(), frames), frames);
    // Closing completes the file on disk, which has to happen before the renderer opens it.
    sf_close(file);
}

// Decodes a whole file to floats. It returns a value, so it cannot use a fatal assertion: a file
// that does not open is recorded as a failure and gives an empty Audio.
Audio readAudio(const std::string& path) {
    Audio audio;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
        return audio;
    }
    audio.sampleRate = info.samplerate;
    audio.channels = info.channels;
    audio.format = info.format;
    // info.frames counts frames, so the buffer needs that many times the channel count;
    // sf_readf_float then fills it interleaved.
    audio.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, audio.samples.data(), info.frames);
    sf_close(file);
    return audio;
}

// Keeps a rendered file that failed a check where it can be listened to.
void keepOnFailure(const std::string& path, const std::string& name) {
    // HasFailure looks at the whole test so far, so after one failed case the files of later cases
    // are kept as well.
    if (!::testing::Test::HasFailure()) return;
    // With an error code, a copy that fails does not throw out of the test.
    std::error_code ignored;
    // The name is relative, so the copy lands in the working directory of the test process and not
    // in the fixture's folder.
    fs::copy_file(path, name, fs::copy_options::overwrite_existing, ignored);
    ADD_FAILURE() << "the rendered file is kept as " << fs::absolute(name).string();
}

// Checks that audio is finite, not silent and not far above full scale; peaks up to 1.5 pass. An
// empty file fails too, because its peak stays 0.
void expectPlayable(const Audio& audio) {
    float peak = 0.0f;
    for (const float s : audio.samples) {
        // This has to come before the peak: std::max(peak, NaN) gives back peak, so a NaN would
        // otherwise go unnoticed.
        ASSERT_TRUE(std::isfinite(s));
        peak = std::max(peak, std::fabs(s));
    }
    EXPECT_LE(peak, 1.5f);
    EXPECT_GT(peak, 0.01f) << "the output is silent";
}

// The line --list-params prints for a parameter.
std::string paramLine(const std::string& listing, const std::string& name) {
    // The second word of a line is compared as a whole, after the index. A name that is not listed
    // gives an empty string, in which the caller's search for a value then fails.
    for (const std::string& line : lines(listing)) {
        std::istringstream words(line);
        std::string index, word;
        words >> index >> word;
        if (word == name) return line;
    }
    return {};
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own folder
// holding just stereo.wav.
class RenderCli : public ::testing::Test {
protected:
    void SetUp() override {
        // 4410 frames at 44100 Hz last 0.1 s. The case of a dive after the end and the frame count
        // in the test of output names rely on this length.
        writeTone(folder.file("stereo.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 4410);
    }
    TempFolder folder;
};

// One refused command line; says is a part of the error line it must produce.
struct ErrorCase {
    const char* what;
    std::vector<std::string> args;
    const char* says;
};

TEST_F(RenderCli, RefusesWhatItCannotDoWithOneLineAndWritesNothing) {
    // The extension promises audio but the content does not, so the refusal has to come from
    // reading the file.
    tavren::test::writeFile(folder.file("text.wav"), "this is not audio\n");
    // A pipe nobody writes to: opening it for reading would wait for a writer for ever.
    ASSERT_EQ(::mkfifo(folder.file("pipe.wav").c_str(), 0600), 0);
    // Both links reach the input under another name, so comparing path strings would not reveal
    // that writing to them overwrites it.
    fs::create_hard_link(folder.file("stereo.wav"), folder.file("linked.wav"));
    fs::create_symlink("stereo.wav", folder.file("symlinked.wav"));
    // Programs are numbered 0 to 29, which makes 30 the first number out of range. The dive at 0.2
    // s lies past the 0.1 s of stereo.wav.
    const std::vector<ErrorCase> cases = {
        {"missing file", {"missing.wav", "-o", "out.wav"}, "missing.wav: no such file"},
        {"unreadable format", {"text.wav", "-o", "out.wav"}, "cannot read text.wav"},
        {"program number", {"stereo.wav", "--program", "30", "-o", "out.wav"}, "unknown program"},
        {"program name",
         {"stereo.wav", "--program", "No Such Sound", "-o", "out.wav"},
         "unknown program"},
        {"parameter",
         {"stereo.wav", "--set", "Loudness=3", "-o", "out.wav"},
         "unknown parameter 'Loudness'"},
        {"value", {"stereo.wav", "--set", "Bits=lots", "-o", "out.wav"}, "not a number"},
        {"value with text after it",
         {"stereo.wav", "--set", "Rate=8000x", "-o", "out.wav"},
         "not a number"},
        {"choice",
         {"stereo.wav", "--set", "DrvMode=SMOOTH", "-o", "out.wav"},
         "not one of TUBE, FOLD, DIODE, RECT"},
        {"tempo", {"stereo.wav", "--tempo", "fast", "-o", "out.wav"}, "not a number"},
        {"chunk",
         {"stereo.wav", "--chunk", "TAVRENGRIND_V2:0:", "-o", "out.wav"},
         "did not accept the state chunk"},
        {"dive after the end",
         {"stereo.wav", "--dive-at", "0.2", "-o", "out.wav"},
         "the audio ends at 0.100 s"},
        {"output format", {"stereo.wav", "-o", "out.mp3"}, ".wav or .flac"},
        {"output folder", {"stereo.wav", "-o", "nowhere/out.wav"}, "no folder nowhere"},
        {"picture folder",
         {"stereo.wav", "-o", "out.wav", "--snapshot", "nowhere/p.png"},
         "no folder nowhere"},
        {"overwriting the input", {"stereo.wav", "-o", "stereo.wav"}, "would overwrite"},
        {"a hard link to the input", {"stereo.wav", "-o", "linked.wav"}, "would overwrite"},
        {"a symbolic link to the input", {"stereo.wav", "-o", "symlinked.wav"}, "would overwrite"},
        {"a pipe with no writer", {"pipe.wav", "-o", "out.wav"}, "not a regular file"},
        {"a unit the parameter does not take",
         {"stereo.wav", "--set", "Mix=3dB", "-o", "out.wav"},
         "not a number (Mix takes %)"},
        {"a comma for the decimal point",
         {"stereo.wav", "--set", "Bits=6,5", "-o", "out.wav"},
         "not a number (Bits takes bit or bits)"},
        {"a note length with another sync choice",
         {"stereo.wav", "--set", "DiveSyn=MS", "--set", "DiveSpd=1/4", "-o", "out.wav"},
         "--set DiveSpd=1/4 is a note length, which --set DiveSyn=MS does not use"},
        {"demo option with a file", {"stereo.wav", "--seconds", "2", "-o", "out.wav"}, "--seconds"},
        {"option", {"--loud", "-o", "out.wav"}, "unknown option --loud"},
    };
    // Taken after the text file, the pipe and the links are made, so that only what the renderer
    // adds or removes makes a difference.
    const std::set<std::string> before = filesIn(folder);
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = render(folder, c.args);
        EXPECT_NE(run.exitCode, 0);
        // A shell reports a process killed by signal N as 128 + N, for example 139 for a
        // segmentation fault. A plain refusal stays below that.
        EXPECT_LT(run.exitCode, 128) << "ended by a signal";
        EXPECT_EQ(run.out, "");
        ASSERT_EQ(lines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(run.err.rfind("tavrengrind-render: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // Compared inside the loop so that a leftover file is blamed on the case that wrote it.
        // Only names are compared here, not contents.
        EXPECT_EQ(filesIn(folder), before);
    }
}

// A generated input and the output expected from it. outputMajor is the container alone, and extra
// holds options added after the file names.
struct RoundTripCase {
    const char* what;
    const char* input;
    int format;
    int channels;
    int sampleRate;
    sf_count_t frames;
    const char* output;
    int outputMajor;
    std::vector<std::string> extra;
};

TEST_F(RenderCli, RoundTripKeepsLengthAndRateAndWritesStereo) {
    // The block sizes are chosen not to divide the length: 12345 frames in blocks of 100 leave 45,
    // and 30000 in blocks of 8192 leave 5424. The dive at 0.0511 s falls near frame 2453, inside a
    // block, and blocks of 1 are the smallest case.
    const std::vector<RoundTripCase> cases = {
        {"mono WAV",
         "mono.wav",
         SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         1,
         44100,
         22050,
         "a.wav",
         SF_FORMAT_WAV,
         {}},
        {"stereo WAV, odd blocks and dives",
         "st.wav",
         SF_FORMAT_WAV | SF_FORMAT_FLOAT,
         2,
         48000,
         12345,
         "b.wav",
         SF_FORMAT_WAV,
         {"--block", "100", "--dive-at", "0", "--dive-at", "0.0511", "--dive-at", "0.2"}},
        {"stereo WAV to FLAC",
         "st2.wav",
         SF_FORMAT_WAV | SF_FORMAT_PCM_24,
         2,
         44100,
         9000,
         "c.flac",
         SF_FORMAT_FLAC,
         {"--program", "5"}},
        {"AIFF",
         "in.aiff",
         SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
         2,
         32000,
         7000,
         "d.wav",
         SF_FORMAT_WAV,
         {"--block", "1"}},
        {"FLAC to FLAC",
         "in.flac",
         SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
         1,
         96000,
         30000,
         "e.flac",
         SF_FORMAT_FLAC,
         {"--block", "8192", "--tempo", "90"}},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.what);
        writeTone(folder.file(c.input), c.format, c.channels, c.sampleRate, c.frames);
        std::vector<std::string> args = {c.input, "-o", c.output};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Outcome run = render(folder, args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The error stream is captured here and is not a terminal, so anything in it is an
        // unexpected message.
        EXPECT_EQ(run.err, "") << "no progress bar without a terminal";
        EXPECT_NE(run.out.find("real time"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Wrote " + std::string(c.output)), std::string::npos) << run.out;

        const Audio out = readAudio(folder.file(c.output));
        // The format value holds container and sample encoding together. The mask keeps the
        // container, so the encoding is not checked.
        EXPECT_EQ(out.format & SF_FORMAT_TYPEMASK, c.outputMajor);
        // Two channels are expected for mono inputs as well.
        EXPECT_EQ(out.channels, 2);
        EXPECT_EQ(out.sampleRate, c.sampleRate);
        EXPECT_EQ(out.frames(), c.frames);
        expectPlayable(out);
        keepOnFailure(folder.file(c.output), std::string("render_roundtrip_") + c.output);
        EXPECT_FALSE(tavren::test::fileExists(folder.file(std::string(c.output) + ".part")));
    }
}

// One bypassed render; extra varies the block size and the dives, neither of which may change the
// output.
struct BypassCase {
    const char* what;
    int channels;
    int format;
    std::vector<std::string> extra;
};

// Bypassed, the plug-in fades to the dry input within milliseconds: past that, every output
// sample is the input sample of the same frame, which shows that no block is dropped, doubled
// or shifted and that a mono file feeds both channels.
TEST_F(RenderCli, BypassedRenderGivesBackTheInputSampleForSample) {
    // The dives at 0.1 s and 0.10001 s are 0.44 of a frame apart at 44100 Hz, so they ask for two
    // splits at nearly the same place. The one at 0.3 s is frame 13230 of 20000.
    const std::vector<BypassCase> cases = {
        {"mono", 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {}},
        {"stereo, odd blocks split by dives",
         2,
         SF_FORMAT_WAV | SF_FORMAT_FLOAT,
         {"--block", "77", "--dive-at", "0.1", "--dive-at", "0.10001", "--dive-at", "0.3"}},
        {"stereo FLAC", 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, {"--block", "4096"}},
    };
    constexpr int kRate = 44100;
    // At 44100 Hz this skips the first 2205 frames.
    constexpr sf_count_t kSettled = kRate / 20; // 50 ms, many times the bypass fade
    for (const BypassCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string input = (c.format & SF_FORMAT_FLAC) != 0 ? "in.flac" : "in.wav";
        writeTone(folder.file(input), c.format, c.channels, kRate, 20000);
        std::vector<std::string> args = {input, "--set", "Bypass=BYPASS", "-o", "out.wav"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Outcome run = render(folder, args);
        ASSERT_EQ(run.exitCode, 0) << run.err;

        // The reference is the input file read back, not the computed sine, so rounding to the
        // input's own format does not count as a difference.
        const Audio in = readAudio(folder.file(input));
        const Audio out = readAudio(folder.file("out.wav"));
        ASSERT_EQ(out.frames(), in.frames());
        ASSERT_EQ(out.channels, 2);
        float worst = 0.0f;
        for (sf_count_t i = kSettled; i < in.frames(); ++i)
            for (int ch = 0; ch < 2; ++ch) {
                // With a mono input ch % 1 is 0 for both outputs, so left and right are compared
                // with the same sample; with stereo each channel meets its own.
                const float dry =
                    in.samples[static_cast<std::size_t>(i * in.channels + ch % in.channels)];
                const float wet = out.samples[static_cast<std::size_t>(i * 2 + ch)];
                worst = std::max(worst, std::fabs(wet - dry));
            }
        // This is about three steps of 16-bit audio at 1/32768 each. A shift by one frame would
        // move the 220 Hz tone by up to about 0.016 and fail clearly.
        EXPECT_LT(worst, 1e-4f);
        keepOnFailure(folder.file("out.wav"), std::string("render_bypass_") + c.what[0] + ".wav");
        fs::remove(folder.file(input));
    }
}

// Without an input file the renderer uses its built-in demo, whose length and rate come from the
// options. Two runs under different output names must agree in samples and in bytes.
TEST_F(RenderCli, DemoIsTheSameEveryTimeAndFollowsItsOptions) {
    const Outcome first = render(folder, {"--seconds", "1.5", "-o", "one.wav"});
    const Outcome second = render(folder, {"--seconds", "1.5", "-o", "two.wav"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const Audio one = readAudio(folder.file("one.wav"));
    EXPECT_EQ(one.channels, 2);
    EXPECT_EQ(one.sampleRate, 44100);
    // 1.5 s at the default 44100 Hz.
    EXPECT_EQ(one.frames(), 66150);
    expectPlayable(one);
    EXPECT_TRUE(one.samples == readAudio(folder.file("two.wav")).samples);
    // The bytes also cover the header, which the sample comparison cannot see. Comparing inside
    // EXPECT_TRUE keeps the binary contents out of a failure message.
    EXPECT_TRUE(tavren::test::readFile(folder.file("one.wav")) ==
                tavren::test::readFile(folder.file("two.wav")))
        << "the same render gives the same bytes";
    keepOnFailure(folder.file("one.wav"), "render_demo.wav");

    const Outcome at48k =
        render(folder, {"--sample-rate", "48000", "--seconds", "0.5", "-o", "k.wav"});
    ASSERT_EQ(at48k.exitCode, 0) << at48k.err;
    const Audio k = readAudio(folder.file("k.wav"));
    EXPECT_EQ(k.sampleRate, 48000);
    EXPECT_EQ(k.frames(), 24000);
}

TEST_F(RenderCli, FolderOutputIsNamedAfterTheProgram) {
    fs::create_directory(folder.file("demo"));
    // The file name is the program's number and its name in lower case, with hyphens for other
    // characters. With no input file nothing is put in front.
    const Outcome run = render(folder, {"--program", "22", "--seconds", "0.2", "-o", "demo/"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(tavren::test::fileExists(folder.file("demo/22-extreme-1-5-bit-gate.wav")))
        << run.out;
    // Here the folder is given without a slash and is recognised because it exists. The input's
    // name without its extension goes in front, giving stereo-13- and the program's name.
    const Outcome named =
        render(folder, {"stereo.wav", "--program", "Slow Tape-Stop Crush", "-o", "demo"});
    ASSERT_EQ(named.exitCode, 0) << named.err;
    EXPECT_TRUE(tavren::test::fileExists(folder.file("demo/stereo-13-slow-tape-stop-crush.wav")))
        << named.out;
}

TEST_F(RenderCli, ListsTheThirtyPrograms) {
    const Outcome run = render(folder, {"--list-programs"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> names = lines(run.out);
    ASSERT_EQ(names.size(), 30u) << run.out;
    // Numbering starts at 0 and is padded to two columns, hence the leading space.
    EXPECT_EQ(names[0], " 0  Tavren Heavy Rock Dive");
    EXPECT_EQ(names[13], "13  Slow Tape-Stop Crush");
    EXPECT_EQ(names[29], "29  Sub-Safe High Alias");
}

// Options, and the text one parameter must show in the --list-params output afterwards.
struct StateCase {
    std::vector<std::string> args;
    const char* parameter;
    const char* shows;
    // A case that leaves this out expects an empty error stream, since the stream is compared in
    // full.
    const char* says = ""; // the whole error stream: warnings and notices
};

TEST_F(RenderCli, StateOptionsReachThePlugIn) {
    // The text ends in a newline, so @state.txt also covers a state chunk read with its line end.
    tavren::test::writeFile(folder.file("state.txt"), "TAVRENGRIND_V1:3:0.25,\n");
    // Beyond spellings of units, the cases fix which option wins. Drive=10 holds although
    // --program 13 comes after it, and a chunk likewise holds against a later --program. A note
    // length for DiveSpd turns DiveSyn to SYNC with a notice, unless SYNC is set explicitly or a
    // later plain DiveSpd replaces it. Values out of range are clamped with a warning, so Bits=99
    // becomes 16.0 bit. The suffix n marks a normalized value: 0.25n is 25% of Mix.
    const std::vector<StateCase> cases = {
        {{"--set", "Rate=8000"}, "Rate", "8000 Hz"},
        {{"--set", "Rate=8k"}, "Rate", "8000 Hz"},
        {{"--set", "Rate=8 kHz"}, "Rate", "8000 Hz"},
        {{"--set", "CutHz=2.5 k"}, "CutHz", "2.50 kHz"},
        {{"--set", "Bits=6.5 bits"}, "Bits", "6.5 bit"},
        {{"--set", "DiveSpd=1.2s"}, "DiveSpd", "1200 ms"},
        {{"--set", "DiveSpd=250 ms"}, "DiveSpd", "250 ms"},
        {{"--set", "DiveSt=-7st"}, "DiveSt", "-7.0 st"},
        {{"--set", "Output=-3 dB"}, "Output", "-3.0 dB"},
        {{"--set", "Mix=50 %"}, "Mix", "50%"},
        {{"--set", "Bits=16"}, "Bits", "16.0 bit"},
        {{"--set", "Bits=1"}, "Bits", "1.0 bit"},
        {{"--set", "Mix=100"}, "Mix", "100%"},
        {{"--set", "Gate=-80"}, "Gate", "OFF"},
        {{"--set", "Bits=99"},
         "Bits",
         "16.0 bit",
         "tavrengrind-render: warning: --set Bits=99 is outside the range of Bits; using 16.0 "
         "bit\n"},
        {{"--set", "Mix=150%"},
         "Mix",
         "100%",
         "tavrengrind-render: warning: --set Mix=150% is outside the range of Mix; using 100%\n"},
        {{"--set", "CutHz=2.5"},
         "CutHz",
         "60 Hz",
         "tavrengrind-render: warning: --set CutHz=2.5 is outside the range of CutHz; using 60 "
         "Hz\n"},
        {{"--set", "Rate=100k", "--set", "DiveSt=-48"},
         "Rate",
         "44.1 kHz",
         "tavrengrind-render: warning: --set Rate=100k is outside the range of Rate; using 44.1 "
         "kHz\n"
         "tavrengrind-render: warning: --set DiveSt=-48 is outside the range of DiveSt; using "
         "-24.0 st\n"},
        {{"--set", "DiveSpd=1/4"},
         "DiveSyn",
         "SYNC",
         "tavrengrind-render: --set DiveSpd=1/4 is a note length: DiveSyn set to SYNC\n"},
        {{"--set", "DiveSpd=1/4"},
         "DiveSpd",
         "1/4",
         "tavrengrind-render: --set DiveSpd=1/4 is a note length: DiveSyn set to SYNC\n"},
        {{"--set", "DiveSpd=1/4", "--set", "DiveSyn=SYNC"}, "DiveSpd", "1/4"},
        {{"--set", "DiveSpd=1/4", "--set", "DiveSpd=600"}, "DiveSyn", "MS"},
        {{"--set", "Bits=6.5"}, "Bits", "6.5 bit"},
        {{"--set", "Output=-3"}, "Output", "-3.0 dB"},
        {{"--set", "Output=+4.5dB"}, "Output", "+4.5 dB"},
        {{"--set", "CutHz=2.5kHz"}, "CutHz", "2.50 kHz"},
        {{"--set", "Gate=0"}, "Gate", "OFF"},
        {{"--set", "Mix=40%"}, "Mix", "40%"},
        {{"--set", "Mix=0.25n"}, "Mix", "25%"},
        {{"--set", "drvmode=rect"}, "DrvMode", "RECT"},
        {{"--set", "CrsMode=mulaw"}, "CrsMode", "MU-LAW"},
        {{"--set", "FltMode=FORMANT"}, "FltMode", "FORMANT"},
        {{"--set", "FltMode=2"}, "FltMode", "HP12"},
        {{"--set", "Bypass=BYPASS"}, "Bypass", "BYPASS"},
        {{"--set", "DiveTrg=SLAM"}, "DiveTrg", "SLAM"},
        {{"--set", "DiveSyn=SYNC", "--set", "DiveSpd=2 BAR"}, "DiveSpd", "2 BAR"},
        {{"--program", "13"}, "DiveSpd", "1400 ms"},
        {{"--program", "slow tape-stop crush"}, "DiveSpd", "1400 ms"},
        {{"--program", "13", "--set", "DiveSpd=600"}, "DiveSpd", "600 ms"},
        {{"--set", "Drive=10", "--program", "13"}, "Drive", "10%"},
        {{"--chunk", "TAVRENGRIND_V1:0:0.5,"}, "Drive", "50%"},
        {{"--chunk", "@state.txt"}, "Drive", "25%"},
        {{"--chunk", "TAVRENGRIND_V1:0:0.1,", "--program", "5"}, "Drive", "10%"},
    };
    // Numbers are read the same under a locale with a decimal comma.
    for (const char* locale : {"C", "de_DE.UTF-8"})
        for (const StateCase& c : cases) {
            // A copy, because the same table is walked again for the second locale.
            std::vector<std::string> args = c.args;
            args.push_back("--list-params");
            SCOPED_TRACE(std::string(locale) + " " + testing::PrintToString(args));
            // Setting LC_ALL in front of the command changes the locale for the renderer alone,
            // not for the test process.
            const Outcome run = tavren::test::runShell(
                folder.path(), "LC_ALL=" + std::string(locale) + " " +
                                   tavren::test::commandLine(TAVREN_RENDER, args));
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(run.err, c.says);
            EXPECT_EQ(lines(run.out).size(), 26u) << run.out;
            const std::string line = paramLine(run.out, c.parameter);
            // The spaces on both sides make the value match as a whole: 50% would otherwise also
            // be found in 150%, and 1.0 bit in 11.0 bit.
            EXPECT_NE(line.find(std::string(" ") + c.shows + " "), std::string::npos) << line;
        }
}

} // namespace

namespace {

// A decoded image together with whether decoding worked, so a test can stop before it looks at
// pixels.
struct Picture {
    tavren::gfx::Layer layer;
    bool loaded = false;
};

// Reports no failure itself; callers that need the picture check loaded.
Picture readPicture(const std::string& path) {
    Picture picture;
    picture.loaded = tavren::gfx::readPng(picture.layer, path);
    return picture;
}

} // namespace

TEST_F(RenderCli, SnapshotDrawsTheEditorAsTheRenderLeftIt) {
    struct Case {
        std::vector<std::string> args;
        int width, height;
    };
    // Drawing text loads fontconfig, whose caches live as long as the process and read as leaks
    // to a sanitizer build's leak checker; the renderer's own memory is checked by the others.
    setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
    // At zoom 0.8 the 1140 by 680 editor becomes 912 by 544. The first and last cases differ only
    // in --tripped and the file name, which lets their pixels be compared below.
    const Case cases[] = {
        {{"--snapshot", "plain.png"}, 1140, 680},
        {{"--snapshot", "small.png", "--zoom", "0.8"}, 912, 544},
        {{"--snapshot", "tripped.png", "--tripped"}, 1140, 680},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--seconds", "0.5", "--program", "5"});
        SCOPED_TRACE(testing::PrintToString(args));
        const Outcome run = render(folder, args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The second argument is the picture's name, so --snapshot has to stay first in each case.
        const Picture picture = readPicture(folder.file(c.args[1]));
        ASSERT_TRUE(picture.loaded);
        EXPECT_EQ(picture.layer.width(), c.width);
        EXPECT_EQ(picture.layer.height(), c.height);
    }
    EXPECT_FALSE(tavren::test::fileExists(folder.file("tavrengrind-demo.wav")))
        << "a snapshot alone writes no audio";

    // The shield's overlay covers the middle of the editor only while it is tripped.
    const Picture plain = readPicture(folder.file("plain.png"));
    const Picture tripped = readPicture(folder.file("tripped.png"));
    // The grid has 7 rows (336 to 366 in steps of 5) and 15 columns (500 to 640 in steps of 10),
    // 105 points in all. More than 40 must differ, which leaves room for places where both
    // pictures happen to have the same colour.
    int differing = 0;
    for (int y = 336; y <= 366; y += 5)
        for (int x = 500; x <= 640; x += 10)
            differing += plain.layer.pixel(x, y) != tripped.layer.pixel(x, y) ? 1 : 0;
    EXPECT_GT(differing, 40) << "the RESET ENGINE button is drawn over the editor";
    keepOnFailure(folder.file("tripped.png"), "render_snapshot_tripped.png");

    // A picture and audio asked for together must both be written by one run.
    const Outcome both = render(folder, {"--seconds", "0.2", "--snapshot", "p.png", "-o", "a.wav"});
    ASSERT_EQ(both.exitCode, 0) << both.err;
    EXPECT_TRUE(tavren::test::fileExists(folder.file("a.wav")));
    EXPECT_TRUE(tavren::test::fileExists(folder.file("p.png")));
    // Child processes inherit the variable, so it is removed again to give later tests in this
    // process their leak checks back.
    unsetenv("LSAN_OPTIONS");
}

namespace {

// A render to repeat; the test adds -o with a numbered name ending in extension.
struct SameBytesCase {
    const char* what;
    std::vector<std::string> args; // without -o
    const char* extension;
};

} // namespace

TEST_F(RenderCli, TheSameRenderGivesTheSameBytes) {
    const std::vector<SameBytesCase> cases = {
        {"demo to WAV", {"--seconds", "0.4"}, ".wav"},
        {"demo to FLAC", {"--seconds", "0.4", "--program", "5"}, ".flac"},
        {"file to WAV", {"stereo.wav", "--set", "Bits=4"}, ".wav"},
    };
    for (const SameBytesCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string files[2];
        for (int i = 0; i < 2; ++i) {
            // The two runs write same-0 and same-1, so an output name stored in the file would
            // also show as a difference.
            files[i] = std::string("same-") + std::to_string(i) + c.extension;
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"-o", files[i]});
            const Outcome run = render(folder, args);
            ASSERT_EQ(run.exitCode, 0) << run.err;
        }
        const std::string first = tavren::test::readFile(folder.file(files[0]));
        // Guards against two empty or nearly empty files counting as equal.
        EXPECT_GT(first.size(), 1000u);
        EXPECT_TRUE(first == tavren::test::readFile(folder.file(files[1])));
        // Two runs within the same second could carry equal times and still compare equal, so the
        // chunk's absence is checked on its own.
        EXPECT_EQ(first.find("PEAK"), std::string::npos) << "a PEAK chunk holds the time";
    }
}

namespace {

// An input name that could collide with a temporary file of the renderer, and the output expected
// beside it.
struct KeepInputCase {
    const char* what;
    const char* input;
    const char* output;   // as given to -o
    const char* produces; // the file it names
};

} // namespace

// The renderer writes into a temporary file first; no name it chooses may be a file that
// exists, least of all the input.
TEST_F(RenderCli, TheInputSurvivesEveryOutputName) {
    // x.wav.part is the output name x.wav with .part added. Given a folder, only the last
    // extension is dropped, so x.wav.part becomes x.wav-tavrengrind.wav.
    const std::vector<KeepInputCase> cases = {
        {"the input named like a partial output", "x.wav.part", "x.wav", "x.wav"},
        {"the same into a folder", "x.wav.part", "./", "x.wav-tavrengrind.wav"},
        {"a hidden temporary-looking name", ".out.wav.tmp", "out.wav", "out.wav"},
        {"an input whose name the output extends", "in.flac", "in.flac.wav", "in.flac.wav"},
    };
    for (const KeepInputCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::copy_file(folder.file("stereo.wav"), folder.file(c.input),
                      fs::copy_options::overwrite_existing);
        // Read before the render, because the input is compared by content: a file that was
        // overwritten would still have its name.
        const std::string before = tavren::test::readFile(folder.file(c.input));
        const Outcome run = render(folder, {c.input, "-o", c.output});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(tavren::test::readFile(folder.file(c.input)) == before) << "the input changed";
        const std::string produced = c.produces;
        EXPECT_EQ(readAudio(folder.file(produced)).frames(), 4410);
        // The exact contents of the folder: the fixture's file, this input and this output. Any
        // further name is a leftover.
        const std::set<std::string> expected = {"stereo.wav", c.input, produced};
        EXPECT_EQ(filesIn(folder), expected) << "a temporary file was left behind";
        // Without these removals the files of this case would break the exact listing of the next
        // one.
        fs::remove(folder.file(produced));
        fs::remove(folder.file(c.input));
    }
}

namespace {

// A length on one side of the lowered limit, with the first four bytes and the closing message
// expected for it.
struct Rf64Case {
    const char* seconds;
    const char* header;
    const char* wrote;
};

// Reads the whole file and cuts it; a file shorter than n gives what there is.
std::string firstBytes(const std::string& path, std::size_t n) {
    return tavren::test::readFile(path).substr(0, n);
}

} // namespace

// The test build of the renderer switches to RF64 above 100000 bytes instead of 4 GiB, so the
// header logic shows on a file of a fraction of a second.
TEST_F(RenderCli, AWavPastTheSizeLimitIsWrittenAsRf64) {
    // A stereo frame takes 8 bytes here. 0.25 s is 11025 frames or 88200 bytes, and 0.3 s is 13230
    // frames or 105840 bytes; with 88 bytes besides the audio the two land on either side of
    // 100000.
    const std::vector<Rf64Case> cases = {
        {"0.25", "RIFF", "Wrote small.wav\n"},       // 88 288 bytes
        {"0.3", "RF64", "Wrote small.wav (RF64)\n"}, // 105 928 bytes
    };
    for (const Rf64Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const Outcome small =
            render(folder, {"--seconds", c.seconds, "-o", "small.wav"}, TAVREN_RENDER_SMALL_RF64);
        ASSERT_EQ(small.exitCode, 0) << small.err;
        // The expected text includes the line end, so the plain message does not match one that
        // goes on with (RF64).
        EXPECT_NE(small.out.find(c.wrote), std::string::npos) << small.out;
        EXPECT_EQ(firstBytes(folder.file("small.wav"), 4), c.header);
        // The normal build renders the same audio and must keep RIFF at both lengths, which makes
        // its file the reference.
        const Outcome normal = render(folder, {"--seconds", c.seconds, "-o", "normal.wav"});
        ASSERT_EQ(normal.exitCode, 0) << normal.err;
        EXPECT_EQ(firstBytes(folder.file("normal.wav"), 4), "RIFF");

        const Audio written = readAudio(folder.file("small.wav"));
        const Audio reference = readAudio(folder.file("normal.wav"));
        EXPECT_EQ(written.frames(), reference.frames());
        // The choice of header must not change a single sample.
        EXPECT_TRUE(written.samples == reference.samples);
    }
}

namespace {

// One call of the info tool. An empty printsFirst or says matches anything, so such a field checks
// nothing by itself.
struct InfoCase {
    std::vector<std::string> args;
    int exitCode;
    const char* printsFirst; // the start of the output stream
    const char* says;        // in the error stream
};

} // namespace

TEST_F(RenderCli, InfoAnswersHelpAndRefusesUnknownOptions) {
    // Wrong usage ends with 2 and a plug-in that cannot be opened with 1. --brief without a name
    // still succeeds, so the tool has a plug-in to fall back on.
    const std::vector<InfoCase> cases = {
        {{"--help"}, 0, "Usage: tavrengrind-info [--brief] [PLUGIN]\n", ""},
        {{"-h", "--brief"}, 0, "Usage: tavrengrind-info", ""},
        {{"--brief"}, 0, "Plug-in   ", ""},
        {{"--loud"}, 2, "", "tavrengrind-info: unknown option --loud (--help lists them)\n"},
        {{"missing.so"}, 1, "", "tavrengrind-info: "},
        {{"a.so", "b.so"}, 2, "", "one plug-in at a time"},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Outcome run = render(folder, c.args, TAVREN_INFO);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // rfind with position 0 tests only the start of the output.
        EXPECT_EQ(run.out.rfind(c.printsFirst, 0), 0u) << run.out;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        if (c.exitCode == 0) {
            // Successful cases have an empty says, which any text would satisfy, so silence is
            // checked separately.
            EXPECT_EQ(run.err, "");
        }
    }
    const Outcome brief = render(folder, {"--brief"}, TAVREN_INFO);
    EXPECT_NE(brief.out.find("26 parameters, 30 programs"), std::string::npos) << brief.out;
}
