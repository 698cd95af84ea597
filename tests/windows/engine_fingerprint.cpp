// Renders a fixed table of cases (program, signal, block size, sample rate, dive triggers)
// through the plug-in's exported entry point and prints one line per case with a hash of the
// exact bits of its input and output. The Linux and the Windows builds of this program print the
// same lines when the two libraries compute the same samples.
//
//   engine_fingerprint [--dump FOLDER] [--only CASE]
// --dump writes each case's input and output as raw little-endian stereo float32
// (CASE.in.f32, CASE.out.f32) into FOLDER, which must exist.
//
// The test signals are made with additions and multiplications only, which every IEEE machine
// rounds alike; a sine from the system's mathematics library could differ in its last bit between
// the two systems and would hide where a difference comes from.
#include "tools/host/hosted_plugin.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using tavren::host::HostedPlugin;

enum class Signal { Sweep, Noise, Clicks, Whisper };

struct Case {
    int program;
    Signal signal;
    int blockFrames;
    float sampleRate;
    bool midiDives; // note-ons at fixed frames through the render
};

constexpr int kFrames = 12000;

const char* signalName(Signal s) {
    switch (s) {
    case Signal::Sweep:
        return "sweep";
    case Signal::Noise:
        return "noise";
    case Signal::Clicks:
        return "clicks";
    case Signal::Whisper:
        return "whisper";
    }
    return "?";
}

std::string caseName(const Case& c) {
    char name[96];
    std::snprintf(name, sizeof(name), "p%02d-%s-b%d-r%d%s", c.program, signalName(c.signal),
                  c.blockFrames, static_cast<int>(c.sampleRate), c.midiDives ? "-midi" : "");
    return name;
}

std::vector<Case> cases() {
    std::vector<Case> all;
    // Every factory program on every signal, in the blocks a typical host sends.
    for (int p = 0; p < 30; ++p)
        for (Signal s : {Signal::Sweep, Signal::Noise, Signal::Clicks, Signal::Whisper})
            all.push_back({p, s, 512, 44100.0f, false});
    // Block sizes from one frame to more than the host announced, other rates, MIDI dives.
    for (int p : {0, 7, 13, 22, 29})
        for (int block : {1, 37, 4096})
            for (float rate : {44100.0f, 96000.0f})
                all.push_back({p, Signal::Sweep, block, rate, false});
    for (int p = 0; p < 30; p += 3)
        all.push_back({p, Signal::Sweep, 256, 48000.0f, true});
    return all;
}

// A sine in [-pi, pi) from a polynomial: smooth enough for a test tone, made of + and * alone.
float polySine(float x) {
    const float x2 = x * x;
    return x * (1.0f + x2 * (-0.16666667f +
                             x2 * (0.008333331f + x2 * (-0.00019840874f + x2 * 2.7525562e-06f))));
}

void makeInput(Signal s, float sampleRate, std::vector<float>& left, std::vector<float>& right) {
    left.assign(kFrames, 0.0f);
    right.assign(kFrames, 0.0f);
    std::uint32_t state = 0x1234567u;
    const auto noise = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state >> 8) * (2.0f / 16777216.0f) - 1.0f;
    };
    constexpr float kPi = 3.14159265f;
    float phase = 0.0f, step = 2.0f * kPi * 30.0f / sampleRate;
    // 30 Hz to about 15 kHz over the render.
    const float growth = 1.000518f;
    for (int n = 0; n < kFrames; ++n) {
        float l = 0.0f, r = 0.0f;
        switch (s) {
        case Signal::Sweep:
            l = 0.7f * polySine(phase);
            r = 0.5f * polySine(phase) + 0.05f * noise();
            phase += step;
            if (phase >= kPi) phase -= 2.0f * kPi;
            step = step * growth < kPi ? step * growth : step;
            break;
        case Signal::Noise:
            l = 0.5f * noise();
            r = 0.5f * noise();
            break;
        case Signal::Clicks:
            l = n % 2205 == 0 ? 0.9f : 0.0f;
            r = n % 2205 == 1000 ? -0.9f : 0.0f;
            break;
        case Signal::Whisper: // below the gates, into the range where denormals would appear
            l = 1e-5f * noise();
            r = n < kFrames / 2 ? 1e-38f * noise() : 0.0f;
            break;
        }
        left[static_cast<std::size_t>(n)] = l;
        right[static_cast<std::size_t>(n)] = r;
    }
}

std::uint64_t hashBits(const std::vector<float>& a, const std::vector<float>& b) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (const float v : {a[i], b[i]}) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &v, sizeof(bits));
            for (int k = 0; k < 4; ++k) {
                h ^= (bits >> (8 * k)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
    return h;
}

bool dumpStereo(const std::string& path, const std::vector<float>& a, const std::vector<float>& b) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const float frame[2] = {a[i], b[i]};
        std::fwrite(frame, sizeof(float), 2, file);
    }
    return std::fclose(file) == 0;
}

bool render(const Case& c, const std::string& dumpFolder) {
    HostedPlugin plugin(tavren::host::defaultPluginPath());
    if (!plugin.loaded()) {
        std::fprintf(stderr, "%s\n", plugin.error().c_str());
        return false;
    }
    plugin.timeInfo.sampleRate = c.sampleRate;
    plugin.dispatch(vst::effSetSampleRate, 0, 0, nullptr, c.sampleRate);
    plugin.dispatch(vst::effSetBlockSize, 0, c.blockFrames);
    plugin.dispatch(vst::effSetProgram, 0, c.program);
    plugin.dispatch(vst::effMainsChanged, 0, 1);

    std::vector<float> inL, inR;
    makeInput(c.signal, c.sampleRate, inL, inR);
    std::vector<float> outL(kFrames), outR(kFrames);
    for (int start = 0; start < kFrames; start += c.blockFrames) {
        const int frames = start + c.blockFrames <= kFrames ? c.blockFrames : kFrames - start;
        if (c.midiDives)
            for (int at : {100, 5000, 9000})
                if (at >= start && at < start + frames) plugin.sendNoteOn(60, 100, at - start);
        const auto offset = static_cast<std::size_t>(start);
        float* inputs[2] = {inL.data() + offset, inR.data() + offset};
        float* outputs[2] = {outL.data() + offset, outR.data() + offset};
        plugin.process(inputs, outputs, frames);
    }

    const std::string name = caseName(c);
    std::printf("%s in=%016llx out=%016llx\n", name.c_str(),
                static_cast<unsigned long long>(hashBits(inL, inR)),
                static_cast<unsigned long long>(hashBits(outL, outR)));
    if (!dumpFolder.empty() && (!dumpStereo(dumpFolder + "/" + name + ".in.f32", inL, inR) ||
                                !dumpStereo(dumpFolder + "/" + name + ".out.f32", outL, outR))) {
        std::fprintf(stderr, "cannot write into %s\n", dumpFolder.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string dumpFolder, only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--dump") == 0)
            dumpFolder = argv[i + 1];
        else if (std::strcmp(argv[i], "--only") == 0)
            only = argv[i + 1];
        else {
            std::fprintf(stderr, "usage: engine_fingerprint [--dump FOLDER] [--only CASE]\n");
            return 2;
        }
    }
    int rendered = 0;
    for (const Case& c : cases()) {
        if (!only.empty() && caseName(c) != only) continue;
        if (!render(c, dumpFolder)) return 1;
        ++rendered;
    }
    if (rendered == 0) {
        std::fprintf(stderr, "no case named %s\n", only.c_str());
        return 1;
    }
    return 0;
}
