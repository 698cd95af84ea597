// processBlock throughput: every factory program at 44.1 and 48 kHz, and a worst case, with
// 512-frame blocks of seeded noise-plus-bass, reported as ns per stereo frame and as the
// real-time factor on one core.
#include "bench/engine_bench_input.h"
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
using namespace tavren::bench_input;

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
