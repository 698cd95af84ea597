// The built-in demo: a two-bar drum-and-bass loop at 174 BPM made in code — kick, snare, hats,
// a reese bass over a sine sub — so that the renderer has something to show without a file.
// The same sample rate always gives the same samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavren::render {

constexpr double kDemoTempoBpm = 174.0;
constexpr int kDemoBars = 8;

// The default demo length: eight bars of four beats.
inline double demoSeconds() {
    return kDemoBars * 4 * 60.0 / kDemoTempoBpm;
}

class DemoSignal {
public:
    explicit DemoSignal(double sampleRate);

    // Writes the next frames of the loop, one channel each.
    void fill(float* left, float* right, int frames) noexcept;

private:
    // exp(-t / tau) from the last hit, one multiplication per sample.
    struct Decay {
        double value = 0.0;
        double factor = 0.0;
        double next() noexcept {
            const double v = value;
            value *= factor;
            return v;
        }
    };
    struct Voice {
        double age = 1e9; // seconds since the last hit
        float velocity = 0.0f;
    };
    struct OnePole {
        float state = 0.0f;
        float coeff = 0.0f;
        float lowpass(float x) noexcept { return state += (x - state) * coeff; }
    };
    // A sine as a unit vector turned by a fixed angle per sample.
    struct Rotor {
        double cos = 1.0, sin = 0.0;
        double stepCos = 1.0, stepSin = 0.0;
        void setStep(double cyclesPerSample) noexcept;
        double next() noexcept {
            const double s = sin;
            const double c = cos;
            cos = c * stepCos - s * stepSin;
            sin = s * stepCos + c * stepSin;
            return s;
        }
    };

    void startStep(std::int64_t step) noexcept;
    float noise() noexcept;
    float kick() noexcept;
    float snare(float white) noexcept;
    float hat(float white) noexcept;
    Decay decay(double tau) const noexcept;

    double sampleRate_;
    double framesPerStep_;
    std::int64_t frame_ = 0;
    std::int64_t step_ = -1;
    std::uint32_t noiseState_ = 0x2545F491u;

    Voice snare_, hat_;
    float kickVelocity_ = 0.0f;
    Decay kickDuck_, snareTone_, snareRattle_, hatBody_;
    std::vector<float> kickShape_;
    std::size_t kickFrame_ = 0;
    Rotor snareSine_;
    bool hatOpen_ = false;
    float hatPan_ = 0.0f;
    OnePole snareBody_, hatLow_;

    double bassHz_ = 0.0;
    double sawPhase_[2] = {0.0, 0.37};
    Rotor sub_;
    OnePole bassTone_[2];
    double wobblePhase_ = 0.0;
    float wobbleCoeff_ = 0.0f;
};

} // namespace tavren::render
