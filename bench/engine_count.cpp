// A fixed render for counting instructions: one setting, the smoothers settled over 200 blocks,
// then the counted blocks alone with collection switched on. Run it under
//   valgrind --tool=callgrind --collect-atstart=no ./tavren_engine_count --program 0
// and divide the instructions by the frames it prints. Without valgrind the requests do nothing.
#include "bench/engine_bench_input.h"
#include "dsp/signal_engine.h"

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace tavren::bench_input;

// The text goes to stderr, so stdout carries only the result line; the returned 2 becomes the exit
// status.
int usage() {
    std::fprintf(stderr, "usage: tavren_engine_count (--program N | --worst) [--rate HZ] "
                         "[--blocks N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int program = 0;
    bool worst = false;
    double rate = 48000.0;
    int counted = 20;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last fails this test and ends in usage() rather
        // than reading past argv.
        const bool hasValue = i + 1 < argc;
        if (arg == "--worst")
            worst = true;
        else if (arg == "--program" && hasValue)
            program = std::atoi(argv[++i]);
        else if (arg == "--rate" && hasValue)
            rate = std::atof(argv[++i]);
        else if (arg == "--blocks" && hasValue)
            counted = std::atoi(argv[++i]);
        else
            return usage();
    }
    const auto programs = tavren::buildFactoryPrograms();
    // The program number is checked even with --worst. atoi turns text without digits into 0, so
    // such a --blocks is refused here, while such a --program runs program 0.
    if (program < 0 || static_cast<std::size_t>(program) >= programs.size() || counted < 1)
        return usage();

    auto engine = std::make_unique<tavren::SignalEngine>();
    engine->setSampleRate(rate);
    ParamValues params{};
    loadValues(params,
               worst ? worstCaseValues() : programs[static_cast<std::size_t>(program)].values);
    const std::vector<float> inL = makeInput(0, rate);
    const std::vector<float> inR = makeInput(1, rate);
    std::vector<float> outL(kBlock), outR(kBlock);
    std::size_t offset = 0;
    // The input holds 64 whole blocks, 32768 frames, so the offset wraps to exactly 0 and a block
    // never reads past the end.
    const auto block = [&] {
        const float* in[2] = {inL.data() + offset, inR.data() + offset};
        float* out[2] = {outL.data(), outR.data()};
        if (worst) engine->requestEditorDive();
        engine->processBlock(in, out, kBlock, params, 120.0, false);
        offset = (offset + kBlock) % inL.size();
    };
    // The 200 blocks go round the input three times and leave the offset at block 8 (200 % 64), so
    // the counted part starts at the same input on every run.
    for (int i = 0; i < 200; ++i)
        block();
    // The macro flips the collection state: with collection off at the start, this one turns it on
    // and the one after the loop turns it off.
    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < counted; ++i)
        block();
    CALLGRIND_TOGGLE_COLLECT;
    // The sum covers only the last block, since each call overwrites outL and outR.
    double sum = 0.0;
    for (std::size_t n = 0; n < outL.size(); ++n)
        sum += static_cast<double>(outL[n]) + static_cast<double>(outR[n]);
    std::printf("frames %d checksum %.9g\n", counted * kBlock, sum);
    return 0;
}
