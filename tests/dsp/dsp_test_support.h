// Shared pieces of the engine tests: a heap-held engine with its parameter array, signal
// generators, and a dump of the offending audio when a check fails.
#pragma once

#include "dsp/params.h"
#include "dsp/signal_engine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavren::test {

struct StereoBuffer {
    std::vector<float> left;
    std::vector<float> right;

    explicit StereoBuffer(std::size_t frames = 0) : left(frames), right(frames) {}
    std::size_t frames() const { return left.size(); }
};

// An engine (about 1 MiB, so never on the stack) and the parameter array it reads.
class EngineRig {
public:
    explicit EngineRig(double sampleRate = 48000.0);

    void set(int id, float value) { params[static_cast<std::size_t>(id)].store(value); }
    float get(int id) const { return params[static_cast<std::size_t>(id)].load(); }
    void loadProgram(int index);
    // Every parameter at the values of a program, then the smoothers settled on them.
    void settleOn(int index, int frames = 48000);

    // Runs the input through the engine in blocks of blockFrames; returns the output.
    StereoBuffer run(const StereoBuffer& input, int blockFrames = 512, double tempoBpm = 120.0,
                     bool bypass = false);
    StereoBuffer runSilence(int frames, int blockFrames = 512);

    std::unique_ptr<SignalEngine> engine;
    ParamValues params{};
};

StereoBuffer sine(int frames, double sampleRate, double hz, float amplitude, double phase = 0.0);
StereoBuffer constant(int frames, float left, float right);
StereoBuffer noise(int frames, float amplitude, std::uint32_t seed);

float peakOf(const std::vector<float>& x, std::size_t from = 0);
double rmsOf(const std::vector<float>& x, std::size_t from = 0);
double meanOf(const std::vector<float>& x, std::size_t from = 0);

// Writes the buffer as a 32-bit float WAV into the failure folder and returns its path.
std::string dumpAudio(const std::string& name, const StereoBuffer& buffer, int sampleRate);

} // namespace tavren::test
