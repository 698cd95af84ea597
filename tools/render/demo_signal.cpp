#include "tools/render/demo_signal.h"

#include "dsp/tanh4.h"

#include <cmath>

namespace tavren::render {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kPatternSteps = 32; // two bars of sixteenths

// One character per sixteenth: a digit is a hit at that velocity (9 full), "o" an open hat.
constexpr const char* kKickPattern = "9.........9.....9.........9..5..";
constexpr const char* kSnarePattern = "....9..3....9.......9..3....9..4";
constexpr const char* kHatPattern = "63636363636363o363636363636363o3";

// The reese's note for each bar of a four-bar phrase (MIDI numbers); the sub is an octave below.
constexpr int kBassNotes[4] = {40, 40, 36, 38};

double midiHz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

float velocityOf(char c) {
    if (c == 'o') return 0.8f;
    return c >= '1' && c <= '9' ? static_cast<float>(c - '0') / 9.0f : 0.0f;
}

float onePoleCoeff(double cutoffHz, double sampleRate) {
    return static_cast<float>(1.0 - std::exp(-kTwoPi * cutoffHz / sampleRate));
}

// A naive saw corrected at its step (PolyBLEP), so the bass does not fold back audibly.
float saw(double phase, double increment) {
    double v = 2.0 * phase - 1.0;
    if (phase < increment) {
        const double t = phase / increment;
        v -= t + t - t * t - 1.0;
    } else if (phase > 1.0 - increment) {
        const double t = (phase - 1.0) / increment;
        v -= t * t + t + t + 1.0;
    }
    return static_cast<float>(v);
}

// The bass filter's sweep is slow; its coefficient follows it at this many samples a step.
constexpr int kWobbleControlFrames = 32;

} // namespace

void DemoSignal::Rotor::setStep(double cyclesPerSample) noexcept {
    stepCos = std::cos(kTwoPi * cyclesPerSample);
    stepSin = std::sin(kTwoPi * cyclesPerSample);
}

DemoSignal::DemoSignal(double sampleRate)
    : sampleRate_(sampleRate), framesPerStep_(sampleRate * 60.0 / kDemoTempoBpm / 4.0) {
    snareBody_.coeff = onePoleCoeff(1200.0, sampleRate);
    hatLow_.coeff = onePoleCoeff(7000.0, sampleRate);
    kickDuck_ = decay(0.09);
    // Every kick is the same 0.6 s at its own velocity, so it is drawn once. The pitch falls
    // from about 165 Hz to 45 Hz; the phase is the integral of that sweep.
    kickShape_.resize(static_cast<std::size_t>(0.6 * sampleRate) + 1);
    for (std::size_t n = 0; n < kickShape_.size(); ++n) {
        const double t = static_cast<double>(n) / sampleRate;
        const double phase = kTwoPi * (45.0 * t + 120.0 * 0.035 * (1.0 - std::exp(-t / 0.035)));
        kickShape_[n] = static_cast<float>(0.9 * std::sin(phase) * std::exp(-t / 0.28));
    }
    snareTone_ = decay(0.05);
    snareRattle_ = decay(0.11);
    snareSine_.setStep(190.0 / sampleRate);
}

DemoSignal::Decay DemoSignal::decay(double tau) const noexcept {
    return {0.0, std::exp(-1.0 / (tau * sampleRate_))};
}

void DemoSignal::startStep(std::int64_t step) noexcept {
    const int at = static_cast<int>(step % kPatternSteps);
    if (const float v = velocityOf(kKickPattern[at]); v > 0.0f) {
        kickVelocity_ = v;
        kickFrame_ = 0;
        kickDuck_.value = 1.0;
    }
    if (const float v = velocityOf(kSnarePattern[at]); v > 0.0f) {
        snare_ = {0.0, v};
        snareTone_.value = snareRattle_.value = 1.0;
        snareSine_.cos = 1.0;
        snareSine_.sin = 0.0;
    }
    if (const float v = velocityOf(kHatPattern[at]); v > 0.0f) {
        hat_ = {0.0, v};
        hatOpen_ = kHatPattern[at] == 'o';
        hatPan_ = (at % 4 < 2) ? -0.35f : 0.35f;
        hatBody_ = decay(hatOpen_ ? 0.15 : 0.025);
        hatBody_.value = 1.0;
    }
    const std::int64_t bar = step / 16;
    bassHz_ = midiHz(kBassNotes[bar % 4]);
    sub_.setStep(0.5 * bassHz_ / sampleRate_);
}

float DemoSignal::noise() noexcept {
    noiseState_ ^= noiseState_ << 13;
    noiseState_ ^= noiseState_ >> 17;
    noiseState_ ^= noiseState_ << 5;
    return static_cast<float>(noiseState_) * (2.0f / 4294967296.0f) - 1.0f;
}

float DemoSignal::kick() noexcept {
    const std::size_t at = kickFrame_++;
    return at < kickShape_.size() ? kickVelocity_ * kickShape_[at] : 0.0f;
}

float DemoSignal::snare(float white) noexcept {
    const float bright = white - snareBody_.lowpass(white);
    const double tone = 0.35 * snareSine_.next() * snareTone_.next();
    const double rattle = 0.55 * bright * snareRattle_.next();
    if (snare_.age > 0.5) return 0.0f;
    return static_cast<float>(snare_.velocity * (tone + rattle));
}

float DemoSignal::hat(float white) noexcept {
    const float bright = white - hatLow_.lowpass(white);
    const double body = hatBody_.next();
    if (hat_.age > 0.5) return 0.0f;
    return static_cast<float>(0.22 * hat_.velocity * bright * body);
}

void DemoSignal::fill(float* left, float* right, int frames) noexcept {
    const double dt = 1.0 / sampleRate_;
    const double wobbleIncrement = kDemoTempoBpm / 60.0 / 2.0 * dt; // one sweep per half note
    for (int n = 0; n < frames; ++n, ++frame_) {
        const auto step = static_cast<std::int64_t>(static_cast<double>(frame_) / framesPerStep_);
        if (step != step_) {
            step_ = step;
            startStep(step);
        }

        const float drums = kick() + snare(noise());
        const float hats = hat(noise());

        // Reese: two saws a few cents apart, one leaning to each side, through a lowpass that
        // slowly opens and closes; a sine sub an octave below holds the centre.
        if (frame_ % kWobbleControlFrames == 0)
            wobbleCoeff_ =
                onePoleCoeff(500.0 + 350.0 * std::sin(kTwoPi * wobblePhase_), sampleRate_);
        const double detune[2] = {0.993, 1.007};
        float reese[2];
        for (int c = 0; c < 2; ++c) {
            const double increment = bassHz_ * detune[c] * dt;
            const float raw = saw(sawPhase_[c], increment);
            sawPhase_[c] += increment;
            if (sawPhase_[c] >= 1.0) sawPhase_[c] -= 1.0;
            bassTone_[c].coeff = wobbleCoeff_;
            reese[c] = bassTone_[c].lowpass(raw);
        }
        const auto sub = static_cast<float>(0.35 * sub_.next());
        wobblePhase_ += wobbleIncrement;
        if (wobblePhase_ >= 1.0) wobblePhase_ -= 1.0;

        // The bass ducks under each kick so the low end stays readable.
        const auto duck = static_cast<float>(1.0 - 0.6 * kickVelocity_ * kickDuck_.next());
        const float bassL = duck * (0.3f * reese[0] + 0.12f * reese[1] + sub);
        const float bassR = duck * (0.12f * reese[0] + 0.3f * reese[1] + sub);

        const float l = drums + hats * (1.0f - hatPan_) + bassL;
        const float r = drums + hats * (1.0f + hatPan_) + bassR;
        const Float4 shaped = tanh4(Float4{0.85f * l, 0.85f * r, 0.0f, 0.0f});
        left[n] = shaped[0];
        right[n] = shaped[1];

        snare_.age += dt;
        hat_.age += dt;
    }
}

} // namespace tavren::render
