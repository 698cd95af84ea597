/*
 * Turns a table of sounds, written in units such as hertz, bits, milliseconds and decibels, into
 * program records of normalised values. buildFactoryPrograms walks the table in order, and
 * makeProgram converts each row and sanitises the result. The order of the rows matters beyond the
 * list: a saved state names its program by position, and the first row supplies the parameter
 * defaults that programDefault returns. Inserting or moving a row therefore changes what saved
 * numbers point to, and a new first row changes the defaults.
 */
#include "plugin/programs.h"

#include "dsp/param_curves.h"

#include <cmath>

namespace tavren {

namespace {

// One factory program in the units it was designed in. DiveSpd is in milliseconds, or, when
// diveSpeedMs is negative, the normalised value in diveSpeedNormalised.
struct ProgramDesign {
    // ProgramRecord::rename keeps the first 23 characters, so a longer name would be cut.
    const char* name;
    // Already normalised, as are the other amounts without a unit in their name; makeProgram
    // copies them without a curve.
    float drive;
    // One of the enum constants below, turned into a normalised value by its position.
    int driveMode;
    // Only bits and rateHz go through a curve here. Bits may be fractional, as in the 2.2 and 1.5
    // rows.
    float gate, preTone, bits, rateHz, jitter, antiAlias;
    int crushMode;
    // The semitones are signed: the rows run from -24, two octaves down, to 12, one octave up.
    float diveAmount, diveSemitones;
    // On the scale diveSpeed uses, 60 ms gives 0 and 2400 ms gives 1; times beyond either end are
    // clamped.
    float diveSpeedMs;
    int diveSync;
    float diveCurve, diveLink, sub1, sub2, octUp, cutoffHz, reso;
    int filterMode;
    // outputDb is a gain in decibels, with 0 for no change, and goes through a curve; subKeep and
    // mix are copied.
    float subKeep, mix, outputDb;
};

// A marker, not a speed: diveSpeed tests only for a value below zero, which no real time can have.
constexpr float kNormalisedSpeed = -1.0f;
// Every row marked with kNormalisedSpeed gets this same value. One row is, the third, which has
// index 2.
constexpr float kProgram2Speed = 0.52f;

// The order is part of the stored format: fourWay divides the position by 3, so swapping two names
// would change both the programs and the meaning of the numbers.
enum { TUBE, FOLD, DIODE, RECT };
// Three choices, so these go through threeWay: 0, 0.5 and 1.
enum { LINEAR, MULAW, ASYM };
enum { MS, SYNC, AUTO };
// Four choices again, for fourWay; FORMANT, at position 3, becomes 1.
enum { LP24, BP12, HP12, FORMANT };

// clang-format off
constexpr ProgramDesign kFactory[] = {
 // name                      drive mode  gate  tone  bits  rate   jit   aa    crush  amt   st   spd  syn  crv   lnk   sub1  sub2  up    cut    reso  flt     keep  mix   out
 {"Tavren Heavy Rock Dive",   0.68, FOLD, 0.25, 0.58, 6.5,  6800,  0.14, 0.15, MULAW,  0,    -18, 480, MS, 0.35, 0.85, 0.48, 0.18, 0.15, 9500,  0.36, LP24,   0.65, 1,    0},
 {"Astral Alien Sub Dive",    0.78, FOLD, 0.22, 0.54, 5.5,  5200,  0.18, 0.1,  ASYM,   0,    -24, 620, MS, 0.48, 0.9,  0.62, 0.35, 0.1,  5400,  0.45, FORMANT,0.72, 1,    0},
 {"1:47 Laser Bit Drop",      0.58, TUBE, 0.3,  0.64, 7,    9400,  0.1,  0.08, LINEAR, 0,    -21, kNormalisedSpeed, SYNC, 0.25, 0.92, 0.4, 0, 0.25, 11000, 0.32, LP24, 0.6, 1, 0},
 {"Auto-Transient Dive",      0.62, FOLD, 0.28, 0.56, 6.8,  7200,  0.12, 0.12, MULAW,  0,    -15, 340, AUTO,0.3, 0.82, 0.45, 0.1,  0.18, 8800,  0.34, LP24,   0.65, 1,    0},
 {"Sub-Octave Crusher",       0.55, TUBE, 0.15, 0.48, 6,    4200,  0.05, 0.2,  MULAW,  0,    -12, 420, MS, 0.45, 0.7,  0.8,  0.42, 0,    6500,  0.28, LP24,   0.75, 1,    0},
 {"2-Bit Neuro Fold",         0.85, FOLD, 0.35, 0.62, 2.2,  3600,  0.22, 0.05, ASYM,   0,    -18, 500, MS, 0.4,  0.75, 0.38, 0.2,  0.3,  7200,  0.48, LP24,   0.55, 0.9,  -1},
 {"Octave Up Alien",          0.64, DIODE,0.2,  0.7,  7.5,  5800,  0.16, 0,    LINEAR, 0,    -12, 380, MS, 0.32, 0.8,  0.25, 0,    0.75, 12500, 0.4,  BP12,   0.4,  1,    -1},
 {"Dark 8-Bit Reese",         0.46, TUBE, 0.1,  0.44, 8,    8400,  0.08, 0.35, MULAW,  0,    -12, 600, MS, 0.55, 0.6,  0.52, 0,    0,    4200,  0.25, LP24,   0.78, 0.88, 0},
 {"Vintage 12-Bit Sampler",   0.22, TUBE, 0,    0.5,  12,   26000, 0.02, 0.85, MULAW,  0,    -12, 400, MS, 0.5,  0.4,  0,    0,    0,    14500, 0.12, LP24,   0.3,  1,    0.5},
 {"Classic 12-Bit Crunch",    0.34, TUBE, 0.05, 0.54, 11.5, 22000, 0.06, 0.55, MULAW,  0,    -12, 400, MS, 0.5,  0.4,  0.15, 0,    0,    11200, 0.18, LP24,   0.4,  1,    0},
 {"Alien Vowel Formant",      0.7,  FOLD, 0.18, 0.6,  6.2,  6200,  0.12, 0.1,  ASYM,   0.18, -18, 520, MS, 0.45, 0.85, 0.4,  0.12, 0.22, 4800,  0.62, FORMANT,0.6,  1,    0},
 {"Diode Fuzz Divider",       0.82, DIODE,0.28, 0.52, 4.8,  7400,  0.1,  0.18, LINEAR, 0,    -24, 450, MS, 0.38, 0.78, 0.7,  0.55, 0,    5800,  0.3,  LP24,   0.7,  1,    -1},
 {"Rectifier Octave Rip",     0.74, RECT, 0.22, 0.62, 6.5,  8600,  0.15, 0.05, ASYM,   0,    -15, 380, MS, 0.4,  0.8,  0.2,  0,    0.55, 9800,  0.35, LP24,   0.55, 1,    -1},
 {"Slow Tape-Stop Crush",     0.48, TUBE, 0.08, 0.46, 7.5,  10500, 0.2,  0.4,  MULAW,  0,    -24, 1400,MS, 0.72, 0.96, 0.3,  0,    0,    9000,  0.22, LP24,   0.5,  1,    0},
 {"Sub-Safe Club Crush",      0.52, FOLD, 0.18, 0.64, 5,    3200,  0.1,  0.12, MULAW,  0,    -18, 480, MS, 0.35, 0.75, 0.45, 0.15, 0.12, 7800,  0.32, LP24,   0.95, 0.85, 0},
 {"Retro 4-Bit Console",      0.3,  DIODE,0.25, 0.68, 4,    4800,  0,    0.05, LINEAR, 0,    12,  260, MS, 0.3,  0.6,  0,    0,    0.35, 13000, 0.15, HP12,   0.2,  1,    0},
 {"Broken Clock Jitter",      0.56, FOLD, 0.24, 0.55, 6,    2900,  0.85, 0,    ASYM,   0,    -18, 540, MS, 0.45, 0.88, 0.35, 0.15, 0.25, 8200,  0.38, LP24,   0.5,  1,    0},
 {"Sub-2 Monster Rumble",     0.65, TUBE, 0.2,  0.42, 5.8,  4600,  0.12, 0.25, MULAW,  0,    -24, 700, MS, 0.55, 0.82, 0.55, 0.85, 0,    4600,  0.3,  LP24,   0.85, 1,    0},
 {"Shimmer +12 Bit Cloud",    0.36, TUBE, 0.12, 0.66, 8.5,  9800,  0.22, 0.3,  MULAW,  0,    12,  500, MS, 0.5,  0.65, 0.2,  0,    0.85, 14000, 0.28, BP12,   0.4,  0.85, 0},
 {"Bandpass Radio Trash",     0.72, DIODE,0.32, 0.72, 4.5,  2400,  0.25, 0.15, LINEAR, 0,    -12, 380, MS, 0.4,  0.7,  0,    0,    0,    1900,  0.58, BP12,   0,    1,    1},
 {"Lo-Fi Warm Tape Bits",     0.28, TUBE, 0,    0.42, 10.5, 14000, 0.14, 0.75, MULAW,  0,    -12, 500, MS, 0.5,  0.35, 0.1,  0,    0,    6800,  0.16, LP24,   0.5,  0.75, 0},
 {"Metallic Ring Alias",      0.45, RECT, 0.18, 0.68, 7,    1350,  0.04, 0,    LINEAR, 0,    -18, 420, MS, 0.35, 0.85, 0.15, 0,    0.45, 15000, 0.24, LP24,   0.45, 0.9,  -0.5},
 {"Extreme 1.5-Bit Gate",     0.9,  FOLD, 0.55, 0.55, 1.5,  1800,  0.3,  0,    ASYM,   0,    -24, 450, MS, 0.4,  0.9,  0.6,  0.4,  0.2,  6400,  0.42, LP24,   0.6,  1,    -1.5},
 {"Init Clean",               0,    TUBE, 0,    0.5,  16,   44100, 0,    0.5,  LINEAR, 0,    -18, 480, MS, 0.45, 0.8,  0,    0,    0,    18000, 0.1,  LP24,   0,    1,    0},
 {"12-Bit Vintage Warmth",    0.18, TUBE, 0,    0.48, 12,   32000, 0.03, 0.85, MULAW,  0,    -12, 400, MS, 0.5,  0.4,  0,    0,    0,    12000, 0.12, LP24,   0.35, 0.25, 0},
 {"14-Bit Parallel Drum",     0.28, TUBE, 0.02, 0.54, 14,   28000, 0.04, 0.7,  MULAW,  0,    -12, 350, MS, 0.45, 0.35, 0.08, 0,    0,    14500, 0.16, LP24,   0.45, 0.22, 0},
 {"8-Bit Hyperpop Edge",      0.52, FOLD, 0.12, 0.68, 8,    11500, 0.08, 0.12, LINEAR, 0,    12,  240, MS, 0.3,  0.65, 0.12, 0,    0.32, 13500, 0.42, LP24,   0.35, 0.82, -1},
 {"Lo-Fi Jitter Tilt Warm",   0.24, TUBE, 0,    0.38, 10.5, 16000, 0.32, 0.75, MULAW,  0,    -12, 550, MS, 0.5,  0.4,  0,    0,    0,    5600,  0.18, LP24,   0.55, 0.68, 0},
 {"Radio Grit Bandpass",      0.6,  DIODE,0.1,  0.66, 7.5,  7200,  0.16, 0.25, ASYM,   0,    -12, 380, MS, 0.4,  0.5,  0,    0,    0,    2100,  0.44, BP12,   0,    0.88, 0.5},
 {"Sub-Safe High Alias",      0.42, RECT, 0.05, 0.62, 8.5,  4800,  0.12, 0.05, LINEAR, 0,    -18, 420, MS, 0.4,  0.7,  0.25, 0,    0.2,  12500, 0.28, LP24,   0.92, 0.65, -0.5},
};
// clang-format on

float fourWay(int choice) {
    // Spreads the choices evenly over 0..1: 0, about 0.333, about 0.667 and 1. A fifth choice
    // would land above 1, so it needs a new divisor here.
    return static_cast<float>(choice) / 3.0f;
}

float threeWay(int choice) {
    // The same for three choices, where each step is a half: SYNC, at position 1, gives 0.5.
    return static_cast<float>(choice) * 0.5f;
}

float diveSpeed(const ProgramDesign& d) {
    // Must come before the logarithm, which has no value for a negative time.
    if (d.diveSpeedMs < 0.0f) return kProgram2Speed;
    // A logarithmic scale over a range of 40 to 1, so equal ratios of time take equal steps. For
    // 480 ms the ratio to 60 is 8, and log 8 / log 40 is about 0.564.
    return clampUnit(std::log(d.diveSpeedMs / 60.0f) / std::log(40.0f));
}

// Sets each parameter by name, so the table's columns need not follow the parameter order. A
// parameter without a line here would keep the 0 that values starts with.
ProgramRecord makeProgram(const ProgramDesign& d) {
    ProgramRecord program;
    program.rename(d.name);
    auto& v = program.values;
    v[Drive] = d.drive;
    v[DrvMode] = fourWay(d.driveMode);
    v[Gate] = d.gate;
    v[PreTone] = d.preTone;
    // The curve functions turn a unit back into the knob position, so a change to one of these
    // curves moves the factory values with it.
    v[Bits] = curves::bitDepthToNormalised(d.bits);
    v[Rate] = curves::reducerRateToNormalised(d.rateHz);
    v[Jitter] = d.jitter;
    v[AAlias] = d.antiAlias;
    v[CrsMode] = threeWay(d.crushMode);
    v[DiveAmt] = d.diveAmount;
    // Not a column of the table: every program loads with the trigger value at zero.
    v[DiveTrg] = 0.0f;
    v[DiveSt] = curves::diveSemitonesToNormalised(d.diveSemitones);
    v[DiveSpd] = diveSpeed(d);
    v[DiveSyn] = threeWay(d.diveSync);
    v[DiveCrv] = d.diveCurve;
    v[DiveLnk] = d.diveLink;
    v[Sub1Oct] = d.sub1;
    v[Sub2Oct] = d.sub2;
    v[OctUp] = d.octUp;
    v[CutHz] = curves::cutoffToNormalised(d.cutoffHz);
    v[Reso] = d.reso;
    v[FltMode] = fourWay(d.filterMode);
    v[SubKeep] = d.subKeep;
    v[Mix] = d.mix;
    v[Output] = curves::outputDbToNormalised(d.outputDb);
    // Loading a program stores this value too, so it also switches bypass off: the engine's bypass
    // starts at 0.5.
    v[Bypass] = 0.0f;
    // Done on the finished record because programDefault hands these values out directly, without
    // the second sanitising that setProgram applies.
    for (float& value : v)
        value = sanitizeParam(value);
    return program;
}

} // namespace

float programDefault(const std::vector<ProgramRecord>& programs, int index) {
    // front() on an empty list is undefined, so the middle of the range is returned first.
    if (programs.empty()) return 0.5f;
    // With 26 parameters, -1 reads parameter 0 and 26 reads parameter 25, so the array access
    // below stays in bounds.
    const int clamped = index < 0 ? 0 : (index >= kParamCount ? kParamCount - 1 : index);
    return programs.front().values[static_cast<std::size_t>(clamped)];
}

std::vector<ProgramRecord> buildFactoryPrograms() {
    std::vector<ProgramRecord> programs;
    // Room for every row at once, so the records are not moved while the list grows.
    programs.reserve(std::size(kFactory));
    for (const ProgramDesign& design : kFactory)
        programs.push_back(makeProgram(design));
    return programs;
}

} // namespace tavren
