// processBlock throughput: every factory program at 44.1 and 48 kHz, and a worst case, with
// 512-frame blocks of seeded noise-plus-bass, reported as ns per stereo frame and as the
// real-time factor on one core.
#include "dsp/signal_engine.h"
#include "plugin/programs.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using tavren::ParamValues;

constexpr int kBlock = 512;
constexpr int kSignalBlocks = 64; // a longer signal than one block, so caches see real variety

// Seeded, music-like input: a bass line, a few partials, decaying noise bursts like drum hits.
std::vector<float> makeInput(int channel, double sampleRate) {
    const auto frames = static_cast<std::size_t>(kBlock * kSignalBlocks);
    std::vector<float> x(frames);
    std::uint32_t seed = 12345u + static_cast<std::uint32_t>(channel);
    for (std::size_t n = 0; n < frames; ++n) {
        const double t = static_cast<double>(n) / sampleRate;
        seed = seed * 1664525u + 1013904223u;
        const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
        const double hit = std::exp(-std::fmod(t, 0.25) * 30.0);
        const double v = 0.4 * std::sin(2.0 * M_PI * 55.0 * t) +
                         0.15 * std::sin(2.0 * M_PI * 440.0 * t + channel) + 0.3 * hit * noise;
        x[n] = static_cast<float>(v);
    }
    return x;
}

void loadValues(ParamValues& params, const std::array<float, tavren::kParamCount>& values) {
    for (int i = 0; i < tavren::kParamCount; ++i)
        params[static_cast<std::size_t>(i)].store(values[static_cast<std::size_t>(i)]);
}

// All octave voices at 1, FOLD, FORMANT, jitter and anti-alias on, and a long dive restarted
// at every block, so the dive-dependent curves change at every sample.
std::array<float, tavren::kParamCount> worstCaseValues() {
    auto v = tavren::buildFactoryPrograms()[0].values;
    v[tavren::DrvMode] = 1.0f / 3.0f;
    v[tavren::Drive] = 1.0f;
    v[tavren::FltMode] = 1.0f;
    v[tavren::Sub1Oct] = 1.0f;
    v[tavren::Sub2Oct] = 1.0f;
    v[tavren::OctUp] = 1.0f;
    v[tavren::Jitter] = 1.0f;
    v[tavren::AAlias] = 1.0f;
    v[tavren::CrsMode] = 0.5f; // MU-LAW
    v[tavren::Rate] = 0.6f;
    v[tavren::DiveSpd] = 1.0f; // 2.4 s ramp
    v[tavren::DiveLnk] = 1.0f;
    v[tavren::DiveSt] = 0.0f;
    v[tavren::SubKeep] = 1.0f;
    return v;
}

void runEngine(benchmark::State& state, const std::array<float, tavren::kParamCount>& values,
               double sampleRate, bool diveEveryBlock) {
    auto engine = std::make_unique<tavren::SignalEngine>();
    engine->setSampleRate(sampleRate);
    ParamValues params{};
    loadValues(params, values);
    const std::vector<float> inL = makeInput(0, sampleRate);
    const std::vector<float> inR = makeInput(1, sampleRate);
    std::vector<float> outL(kBlock), outR(kBlock);
    // Let the smoothers settle on the program first, as they would after a program change.
    std::size_t offset = 0;
    const auto block = [&] {
        const float* in[2] = {inL.data() + offset, inR.data() + offset};
        float* out[2] = {outL.data(), outR.data()};
        if (diveEveryBlock) engine->requestEditorDive();
        engine->processBlock(in, out, kBlock, params, 120.0, false);
        offset = (offset + kBlock) % (inL.size());
    };
    for (int i = 0; i < 200; ++i)
        block();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        block();
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
    // ns per stereo frame, and how many seconds of audio one second of one core renders.
    state.counters["ns_per_frame"] = seconds * 1e9 / frames;
    state.counters["realtime_x"] = frames / sampleRate / seconds;
}

void registerAll() {
    const auto programs = tavren::buildFactoryPrograms();
    for (const double rate : {44100.0, 48000.0}) {
        const std::string suffix = rate == 44100.0 ? "/44k1" : "/48k";
        for (std::size_t i = 0; i < programs.size(); ++i) {
            const auto values = programs[i].values;
            const std::string name = "Program" + std::string(i < 10 ? "0" : "") +
                                     std::to_string(i) + " " + programs[i].name + suffix;
            benchmark::RegisterBenchmark(name.c_str(), [values, rate](benchmark::State& s) {
                runEngine(s, values, rate, false);
            });
        }
        benchmark::RegisterBenchmark(("WorstCase" + suffix).c_str(), [rate](benchmark::State& s) {
            runEngine(s, worstCaseValues(), rate, true);
        });
    }
}

} // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
