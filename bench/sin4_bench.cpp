// The fold's four-lane sine alone: throughput over a block of independent calls, and latency
// along a chain in which each call waits for the one before.
#include "dsp/sin4.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>

namespace {

using tavren::Float4;

// Arguments as the fold makes them: a full-scale signal at drives from none to full.
std::array<Float4, 256> foldArguments() {
    std::array<Float4, 256> in{};
    float x = 0.37f;
    for (std::size_t i = 0; i < in.size(); ++i) {
        for (int lane = 0; lane < 4; ++lane) {
            x = x * 3.9f * (1.0f - x); // a logistic sequence in (0, 1)
            in[i][lane] = (2.0f * x - 1.0f) * 6.2f;
        }
    }
    return in;
}

void BM_Sin4Throughput(benchmark::State& state) {
    const std::array<Float4, 256> in = foldArguments();
    std::array<Float4, 256> out{};
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i)
            out[i] = tavren::sin4(in[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations() * in.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Sin4Throughput);

void BM_Sin4Latency(benchmark::State& state) {
    const std::array<Float4, 256> in = foldArguments();
    Float4 y{};
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i)
            y = tavren::sin4(in[i] + y); // |y| <= 1 keeps the argument in the fold's range
        benchmark::DoNotOptimize(y);
    }
    state.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations() * in.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Sin4Latency);

} // namespace

BENCHMARK_MAIN();
