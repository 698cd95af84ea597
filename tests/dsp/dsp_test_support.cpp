/*
 * Runs the signal engine for the tests and makes, measures and saves the audio they use. A rig
 * holds one engine and its parameter array: a test loads a program or sets single values, then run
 * feeds a buffer through in blocks. The engine keeps its smoothers and audio history from one run
 * to the next, so the order of calls on a rig matters.
 */
#include "tests/dsp/dsp_test_support.h"

#include "plugin/programs.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tavren::test {

EngineRig::EngineRig(double sampleRate) : engine(std::make_unique<SignalEngine>()) {
    engine->setSampleRate(sampleRate);
    // Sets only the targets. The smoothers still stand at their starting values and glide there
    // once blocks run.
    loadProgram(23); // Init Clean
}

void EngineRig::loadProgram(int index) {
    // Built on first use and shared by all rigs. at() throws for an index outside the list, and a
    // negative one becomes a huge size and throws too.
    static const std::vector<ProgramRecord> programs = buildFactoryPrograms();
    const ProgramRecord& p = programs.at(static_cast<std::size_t>(index));
    for (int i = 0; i < kParamCount; ++i)
        set(i, p.values[static_cast<std::size_t>(i)]);
}

void EngineRig::settleOn(int index, int frames) {
    loadProgram(index);
    // The silence lets the smoothers reach their targets; the default is one second at 48 kHz. The
    // reset then clears the audio history but keeps the smoothed values, so the next run starts
    // with neither glide nor tail.
    runSilence(frames);
    engine->reset();
}

// blockFrames must be positive, or the loop would not advance. The last block takes what is left:
// 1000 frames in blocks of 512 run as 512 and 488.
StereoBuffer EngineRig::run(const StereoBuffer& input, int blockFrames, double tempoBpm,
                            bool bypass) {
    StereoBuffer out(input.frames());
    std::size_t done = 0;
    while (done < input.frames()) {
        const auto n =
            std::min<std::size_t>(static_cast<std::size_t>(blockFrames), input.frames() - done);
        const float* in[2] = {input.left.data() + done, input.right.data() + done};
        float* o[2] = {out.left.data() + done, out.right.data() + done};
        engine->processBlock(in, o, static_cast<std::int32_t>(n), params, tempoBpm, bypass);
        done += n;
    }
    return out;
}

StereoBuffer EngineRig::runSilence(int frames, int blockFrames) {
    return run(StereoBuffer(static_cast<std::size_t>(frames)), blockFrames);
}

StereoBuffer sine(int frames, double sampleRate, double hz, float amplitude, double phase) {
    StereoBuffer b(static_cast<std::size_t>(frames));
    for (std::size_t n = 0; n < b.frames(); ++n) {
        // The angle is computed from n each time and not summed up, so no rounding error builds up
        // over a long buffer.
        const double v = std::sin(2.0 * M_PI * hz * static_cast<double>(n) / sampleRate + phase);
        b.left[n] = b.right[n] = amplitude * static_cast<float>(v);
    }
    return b;
}

StereoBuffer constant(int frames, float left, float right) {
    StereoBuffer b(static_cast<std::size_t>(frames));
    std::fill(b.left.begin(), b.left.end(), left);
    std::fill(b.right.begin(), b.right.end(), right);
    return b;
}

// The seed alone fixes the sequence, through 32-bit arithmetic that wraps, so a repeated call
// gives the same samples. Left and right take alternate draws and therefore differ.
StereoBuffer noise(int frames, float amplitude, std::uint32_t seed) {
    StereoBuffer b(static_cast<std::size_t>(frames));
    for (std::size_t n = 0; n < b.frames(); ++n) {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly. Dividing by 2^23 gives 0 up to just below 2, so
        // the noise lies from -1 to just below 1 before scaling; 4194304 gives 0.5 - 1 = -0.5.
        b.left[n] = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
        seed = seed * 1664525u + 1013904223u;
        b.right[n] = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return b;
}

float peakOf(const std::vector<float>& x, std::size_t from) {
    float p = 0.0f;
    for (std::size_t i = from; i < x.size(); ++i)
        p = std::max(p, std::fabs(x[i]));
    return p;
}

double rmsOf(const std::vector<float>& x, std::size_t from) {
    double s = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
        s += static_cast<double>(x[i]) * static_cast<double>(x[i]);
    // The guard avoids dividing by zero when from is at or past the end.
    return x.size() > from ? std::sqrt(s / static_cast<double>(x.size() - from)) : 0.0;
}

double meanOf(const std::vector<float>& x, std::size_t from) {
    double s = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
        s += static_cast<double>(x[i]);
    return x.size() > from ? s / static_cast<double>(x.size() - from) : 0.0;
}

namespace {

void put32(std::ofstream& f, std::uint32_t v) {
    // Lowest byte first, as WAV requires, whatever the byte order of the machine.
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    f.write(b, 4);
}

void put16(std::ofstream& f, std::uint16_t v) {
    const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    f.write(b, 2);
}

} // namespace

std::string dumpAudio(const std::string& name, const StereoBuffer& buffer, int sampleRate) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "tavren-test-failures";
    std::error_code ec;
    // An error goes into ec instead of being thrown, so it does not hide the test failure being
    // reported.
    std::filesystem::create_directories(folder, ec);
    const std::string path = (folder / (name + ".wav")).string();
    std::ofstream f(path, std::ios::binary);
    const auto frames = static_cast<std::uint32_t>(buffer.frames());
    // Two channels of four bytes: 48000 frames make 384000 bytes.
    const std::uint32_t dataBytes = frames * 2u * 4u;
    f.write("RIFF", 4);
    // The RIFF size leaves out its own tag and size field: 36 further header bytes plus the
    // samples.
    put32(f, 36u + dataBytes);
    f.write("WAVEfmt ", 8);
    put32(f, 16);
    put16(f, 3); // IEEE float
    put16(f, 2);
    put32(f, static_cast<std::uint32_t>(sampleRate));
    // Bytes per second; a stereo frame takes 8 bytes.
    put32(f, static_cast<std::uint32_t>(sampleRate) * 8u);
    put16(f, 8);
    put16(f, 32);
    f.write("data", 4);
    put32(f, dataBytes);
    for (std::size_t n = 0; n < buffer.frames(); ++n) {
        f.write(reinterpret_cast<const char*>(&buffer.left[n]), 4);
        f.write(reinterpret_cast<const char*>(&buffer.right[n]), 4);
    }
    return path;
}

} // namespace tavren::test
