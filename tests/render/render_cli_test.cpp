// Runs the built renderer as a separate process on real files in a fresh folder.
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
#include <vector>

namespace {

using tavren::test::TempFolder;
namespace fs = std::filesystem;

constexpr double kTwoPi = 6.283185307179586;

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string shellQuoted(const std::string& word) {
    std::string q = "'";
    for (const char c : word)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the renderer inside folder; the shell reports its exit status, 128 + n for a signal.
Outcome render(const TempFolder& folder, const std::vector<std::string>& args) {
    std::string command = "cd " + shellQuoted(folder.path()) + " && " + shellQuoted(TAVREN_RENDER);
    for (const std::string& a : args)
        command += " " + shellQuoted(a);
    const std::string out = folder.file(".run-out"), err = folder.file(".run-err"),
                      rc = folder.file(".run-rc");
    command += " >" + shellQuoted(out) + " 2>" + shellQuoted(err) + "; echo $? >" + shellQuoted(rc);
    const std::string wrapped = "sh -c " + shellQuoted(command);
    EXPECT_EQ(std::system(wrapped.c_str()), 0) << wrapped;
    Outcome run;
    run.exitCode = std::stoi(tavren::test::readFile(rc));
    run.out = tavren::test::readFile(out);
    run.err = tavren::test::readFile(err);
    fs::remove(out);
    fs::remove(err);
    fs::remove(rc);
    return run;
}

std::set<std::string> filesIn(const TempFolder& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        names.insert(entry.path().filename().string());
    return names;
}

struct Audio {
    int sampleRate = 0;
    int channels = 0;
    int format = 0;
    std::vector<float> samples; // interleaved
    sf_count_t frames() const { return static_cast<sf_count_t>(samples.size()) / channels; }
};

// A sine with a different frequency per channel, at half scale.
void writeTone(const std::string& path, int format, int channels, int sampleRate,
               sf_count_t frames) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(i * channels + c)] = static_cast<float>(
                0.5 * std::sin(kTwoPi * (220.0 + 110.0 * c) * static_cast<double>(i) / sampleRate));
    EXPECT_EQ(sf_writef_float(file, samples.data(), frames), frames);
    sf_close(file);
}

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
    audio.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, audio.samples.data(), info.frames);
    sf_close(file);
    return audio;
}

// Keeps a rendered file that failed a check where it can be listened to.
void keepOnFailure(const std::string& path, const std::string& name) {
    if (!::testing::Test::HasFailure()) return;
    std::error_code ignored;
    fs::copy_file(path, name, fs::copy_options::overwrite_existing, ignored);
    ADD_FAILURE() << "the rendered file is kept as " << fs::absolute(name).string();
}

void expectPlayable(const Audio& audio) {
    float peak = 0.0f;
    for (const float s : audio.samples) {
        ASSERT_TRUE(std::isfinite(s));
        peak = std::max(peak, std::fabs(s));
    }
    EXPECT_LE(peak, 1.5f);
    EXPECT_GT(peak, 0.01f) << "the output is silent";
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The line --list-params prints for a parameter.
std::string paramLine(const std::string& listing, const std::string& name) {
    for (const std::string& line : lines(listing)) {
        std::istringstream words(line);
        std::string index, word;
        words >> index >> word;
        if (word == name) return line;
    }
    return {};
}

class RenderCli : public ::testing::Test {
protected:
    void SetUp() override {
        writeTone(folder.file("stereo.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 4410);
    }
    TempFolder folder;
};

struct ErrorCase {
    const char* what;
    std::vector<std::string> args;
    const char* says;
};

TEST_F(RenderCli, RefusesWhatItCannotDoWithOneLineAndWritesNothing) {
    tavren::test::writeFile(folder.file("text.wav"), "this is not audio\n");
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
        {"overwriting the input", {"stereo.wav", "-o", "stereo.wav"}, "would overwrite"},
        {"demo option with a file", {"stereo.wav", "--seconds", "2", "-o", "out.wav"}, "--seconds"},
        {"option", {"--loud", "-o", "out.wav"}, "unknown option --loud"},
    };
    const std::set<std::string> before = filesIn(folder);
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = render(folder, c.args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_LT(run.exitCode, 128) << "ended by a signal";
        EXPECT_EQ(run.out, "");
        ASSERT_EQ(lines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(run.err.rfind("tavrengrind-render: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(filesIn(folder), before);
    }
}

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
        EXPECT_EQ(run.err, "") << "no progress bar without a terminal";
        EXPECT_NE(run.out.find("real time"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Wrote " + std::string(c.output)), std::string::npos) << run.out;

        const Audio out = readAudio(folder.file(c.output));
        EXPECT_EQ(out.format & SF_FORMAT_TYPEMASK, c.outputMajor);
        EXPECT_EQ(out.channels, 2);
        EXPECT_EQ(out.sampleRate, c.sampleRate);
        EXPECT_EQ(out.frames(), c.frames);
        expectPlayable(out);
        keepOnFailure(folder.file(c.output), std::string("render_roundtrip_") + c.output);
        EXPECT_FALSE(tavren::test::fileExists(folder.file(std::string(c.output) + ".part")));
    }
}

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
    const std::vector<BypassCase> cases = {
        {"mono", 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {}},
        {"stereo, odd blocks split by dives",
         2,
         SF_FORMAT_WAV | SF_FORMAT_FLOAT,
         {"--block", "77", "--dive-at", "0.1", "--dive-at", "0.10001", "--dive-at", "0.3"}},
        {"stereo FLAC", 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, {"--block", "4096"}},
    };
    constexpr int kRate = 44100;
    constexpr sf_count_t kSettled = kRate / 20; // 50 ms, many times the bypass fade
    for (const BypassCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string input = (c.format & SF_FORMAT_FLAC) != 0 ? "in.flac" : "in.wav";
        writeTone(folder.file(input), c.format, c.channels, kRate, 20000);
        std::vector<std::string> args = {input, "--set", "Bypass=BYPASS", "-o", "out.wav"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Outcome run = render(folder, args);
        ASSERT_EQ(run.exitCode, 0) << run.err;

        const Audio in = readAudio(folder.file(input));
        const Audio out = readAudio(folder.file("out.wav"));
        ASSERT_EQ(out.frames(), in.frames());
        ASSERT_EQ(out.channels, 2);
        float worst = 0.0f;
        for (sf_count_t i = kSettled; i < in.frames(); ++i)
            for (int ch = 0; ch < 2; ++ch) {
                const float dry =
                    in.samples[static_cast<std::size_t>(i * in.channels + ch % in.channels)];
                const float wet = out.samples[static_cast<std::size_t>(i * 2 + ch)];
                worst = std::max(worst, std::fabs(wet - dry));
            }
        EXPECT_LT(worst, 1e-4f);
        keepOnFailure(folder.file("out.wav"), std::string("render_bypass_") + c.what[0] + ".wav");
        fs::remove(folder.file(input));
    }
}

TEST_F(RenderCli, DemoIsTheSameEveryTimeAndFollowsItsOptions) {
    const Outcome first = render(folder, {"--seconds", "1.5", "-o", "one.wav"});
    const Outcome second = render(folder, {"--seconds", "1.5", "-o", "two.wav"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const Audio one = readAudio(folder.file("one.wav"));
    EXPECT_EQ(one.channels, 2);
    EXPECT_EQ(one.sampleRate, 44100);
    EXPECT_EQ(one.frames(), 66150);
    expectPlayable(one);
    EXPECT_TRUE(one.samples == readAudio(folder.file("two.wav")).samples);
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
    const Outcome run = render(folder, {"--program", "22", "--seconds", "0.2", "-o", "demo/"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(tavren::test::fileExists(folder.file("demo/22-extreme-1-5-bit-gate.wav")))
        << run.out;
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
    EXPECT_EQ(names[0], " 0  Tavren Heavy Rock Dive");
    EXPECT_EQ(names[13], "13  Slow Tape-Stop Crush");
    EXPECT_EQ(names[29], "29  Sub-Safe High Alias");
}

struct StateCase {
    std::vector<std::string> args;
    const char* parameter;
    const char* shows;
};

TEST_F(RenderCli, StateOptionsReachThePlugIn) {
    tavren::test::writeFile(folder.file("state.txt"), "TAVRENGRIND_V1:3:0.25,\n");
    const std::vector<StateCase> cases = {
        {{"--set", "Rate=8000"}, "Rate", "8000 Hz"},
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
    for (const StateCase& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--list-params");
        SCOPED_TRACE(testing::PrintToString(args));
        const Outcome run = render(folder, args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(lines(run.out).size(), 26u) << run.out;
        const std::string line = paramLine(run.out, c.parameter);
        EXPECT_NE(line.find(std::string(" ") + c.shows + " "), std::string::npos) << line;
    }
}

} // namespace

namespace {

struct Picture {
    tavren::gfx::Layer layer;
    bool loaded = false;
};

Picture readPicture(const std::string& path) {
    Picture picture;
    picture.loaded = tavren::gfx::readPng(picture.layer, path);
    return picture;
}

} // namespace

TEST_F(RenderCli, SnapshotDrawsTheEditorOfTheRenderedInstance) {
    struct Case {
        std::vector<std::string> args;
        int width, height;
    };
    // Drawing text loads fontconfig, whose caches live as long as the process and read as leaks
    // to a sanitizer build's leak checker; the renderer's own memory is checked by the others.
    setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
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
    int differing = 0;
    for (int y = 336; y <= 366; y += 5)
        for (int x = 500; x <= 640; x += 10)
            differing += plain.layer.pixel(x, y) != tripped.layer.pixel(x, y) ? 1 : 0;
    EXPECT_GT(differing, 40) << "the RESET ENGINE button is drawn over the editor";
    keepOnFailure(folder.file("tripped.png"), "render_snapshot_tripped.png");

    const Outcome both = render(folder, {"--seconds", "0.2", "--snapshot", "p.png", "-o", "a.wav"});
    ASSERT_EQ(both.exitCode, 0) << both.err;
    EXPECT_TRUE(tavren::test::fileExists(folder.file("a.wav")));
    EXPECT_TRUE(tavren::test::fileExists(folder.file("p.png")));
    unsetenv("LSAN_OPTIONS");
}
