// The four-lane tanh on its own: throughput over independent calls (a block of arguments spread
// over the range the fold and the LP24 stage see) and latency, each call waiting on the one
// before, as ns per call of four lanes.
#include "dsp/tanh4.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

namespace {

using tavren::Float4;

std::array<Float4, 1024> spreadArguments() {
    std::array<Float4, 1024> in{};
    std::uint32_t seed = 1;
    for (Float4& v : in)
        for (int lane = 0; lane < 4; ++lane) {
            seed = seed * 1664525u + 1013904223u;
            v[lane] = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 8.0f;
        }
    return in;
}

void Tanh4Throughput(benchmark::State& state) {
    const std::array<Float4, 1024> in = spreadArguments();
    for (auto _ : state) {
        Float4 sum{};
        for (const Float4& v : in)
            sum += tavren::tanh4(v);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
}
BENCHMARK(Tanh4Throughput);

// Each argument is 2.5 times the tangent before, so the chain moves over the whole range.
void Tanh4Latency(benchmark::State& state) {
    constexpr int kChain = 1024;
    Float4 y{0.3f, -0.7f, 1.1f, 2.0f};
    for (auto _ : state) {
        for (int i = 0; i < kChain; ++i)
            y = tavren::tanh4(y * 2.5f);
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(state.iterations() * kChain);
}
BENCHMARK(Tanh4Latency);

} // namespace

BENCHMARK_MAIN();
