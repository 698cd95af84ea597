// Where every control of the editor sits on its 1140 x 680 layout surface, which parameter it
// drives, and the pure hit tests over those tables. Drawing and input both read these tables, so a
// control is drawn exactly where it is clicked.
#pragma once

#include "dsp/params.h"

#include <array>
#include <cstdint>

namespace tavren::layout {

constexpr float kSurfaceWidth = 1140.0f;
constexpr float kSurfaceHeight = 680.0f;

// Left, top, right, bottom in layout units; a point hits it when left <= x < right and
// top <= y < bottom.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool contains(float x, float y) const {
        return static_cast<float>(left) <= x && x < static_cast<float>(right) &&
               static_cast<float>(top) <= y && y < static_cast<float>(bottom);
    }
};

// ---- Header ---------------------------------------------------------------------------------

constexpr Rect presetPrevRect{322, 11, 344, 37};
constexpr Rect presetNameRect{348, 11, 572, 37};
constexpr Rect presetNextRect{576, 11, 598, 37};
constexpr Rect recoverRect{608, 11, 680, 37};
constexpr Rect feedbackRect{686, 11, 766, 37};
constexpr Rect bypassRect{774, 11, 852, 37};
constexpr Rect updateBadgeRect{860, 11, 932, 37};

constexpr float kHeaderButtonRadius = 4.5f;

struct HeaderLamp {
    float centreX;
    std::uint32_t colour;
};

constexpr float kLampRadius = 5.5f;
constexpr float kLampCentreY = 24.0f;
constexpr float kLampHitHalfWidth = 8.5f;
constexpr float kLampHitHalfHeight = 10.0f;

enum HeaderLampId : int { lampBypass = 0, lampZoom = 1, lampHide = 2 };

constexpr std::array<HeaderLamp, 3> headerLamps{{
    {1078.0f, 0xFF34D399}, // green: bypass
    {1098.0f, 0xFFF5B848}, // amber: zoom 100 / 80 percent
    {1118.0f, 0xFFEF6262}, // red: hide the host's plug-in window
}};

// ---- Fixed areas ----------------------------------------------------------------------------

constexpr Rect diveRect{778, 92, 974, 218};

// The RESET ENGINE button of the shield overlay; its hit area includes both ends.
constexpr float kResetButtonX = 500.0f;
constexpr float kResetButtonY = 336.0f;
constexpr float kResetButtonWidth = 140.0f;
constexpr float kResetButtonHeight = 30.0f;
constexpr bool hitResetButton(float x, float y) {
    return x >= kResetButtonX && x <= kResetButtonX + kResetButtonWidth && y >= kResetButtonY &&
           y <= kResetButtonY + kResetButtonHeight;
}

// ---- Mode selectors -------------------------------------------------------------------------

constexpr int kModeTop = 282;
constexpr int kModeBottom = 306;
constexpr float kModeFontSize = 8.8f;
constexpr float kModeCornerRadius = 4.5f;

struct ModeSelector {
    int param;
    int count;
    int width;
    std::array<Rect, 4> rects;
    std::array<const char*, 4> labels;
    bool amber;
};

constexpr Rect modeRect(int left, int right) {
    return Rect{left, kModeTop, right, kModeBottom};
}

constexpr ModeSelector driveModeSelector{
    DrvMode,
    4,
    51,
    {{modeRect(30, 81), modeRect(85, 136), modeRect(140, 191), modeRect(195, 246)}},
    {{"TUBE", "FOLD", "DIODE", "RECT"}},
    true};
constexpr ModeSelector crushModeSelector{
    CrsMode,
    3,
    72,
    {{modeRect(286, 358), modeRect(364, 436), modeRect(442, 514), Rect{}}},
    {{"LINEAR", "MU-LAW", "ASYM", ""}},
    false};
constexpr ModeSelector diveSyncSelector{
    DiveSyn,
    3,
    90,
    {{modeRect(558, 648), modeRect(656, 746), modeRect(754, 844), Rect{}}},
    {{"TIME (MS)", "BPM SYNC", "AUTO-ENV", ""}},
    true};
constexpr ModeSelector filterModeSelector{
    FltMode,
    4,
    54,
    {{modeRect(884, 938), modeRect(942, 996), modeRect(1000, 1054), modeRect(1058, 1112)}},
    {{"LP24", "BP12", "HP12", "FORM"}},
    false};

// Drawing and hit-test order of the selector rows.
constexpr std::array<const ModeSelector*, 4> modeSelectors{&driveModeSelector, &crushModeSelector,
                                                           &diveSyncSelector, &filterModeSelector};

// ---- Knobs ----------------------------------------------------------------------------------

struct KnobSpec {
    int param;
    float x;
    float y;
    float radius;
    const char* label;
    bool centred; // the value arc grows from the top in both directions
    bool amber;   // amber accent instead of cyan
};

// A knob this large or larger gets tick marks and wider text spacing.
constexpr float kTicksRadius = 26.0f;
// Only DIVE MACRO is this large: larger pens and fonts.
constexpr float kLargeRadius = 28.0f;
// How far outside its body a knob still takes a click.
constexpr float kKnobHitMargin = 14.0f;

// The drawing order and the hit-test order.
constexpr std::array<KnobSpec, 20> knobTable{{
    {DiveAmt, 1048, 152, 34, "DIVE MACRO", false, true},
    {Drive, 84, 376, 27, "DRIVE", false, true},
    {PreTone, 192, 376, 27, "PRE-TONE", true, false},
    {Gate, 138, 508, 27, "NOISE GATE", false, false},
    {Bits, 342, 376, 27, "BIT DEPTH", false, true},
    {Rate, 460, 376, 27, "SAMPLE RATE", false, true},
    {Jitter, 342, 508, 27, "JITTER", false, false},
    {AAlias, 460, 508, 27, "ANTI-ALIAS", false, false},
    {DiveSt, 604, 374, 24, "DIVE DEPTH", true, true},
    {DiveSpd, 700, 374, 24, "DIVE SPEED", false, true},
    {DiveCrv, 796, 374, 24, "CURVE", false, false},
    {DiveLnk, 604, 496, 24, "DIVE>CRUSH", false, true},
    {Sub1Oct, 700, 496, 24, "SUB -1 OCT", false, false},
    {Sub2Oct, 796, 496, 24, "SUB -2 OCT", false, false},
    {OctUp, 604, 594, 21, "OCT +1 UP", false, true},
    {CutHz, 938, 374, 26, "CUTOFF", false, false},
    {Reso, 1056, 374, 26, "RESO", false, false},
    {SubKeep, 921, 498, 22, "SUB KEEP", false, false},
    {Mix, 997, 498, 22, "DRY / WET", false, false},
    {Output, 1073, 498, 22, "OUTPUT", true, true},
}};

// The row of the first knob whose centre lies within radius + 14 of the point, or -1.
constexpr int hitKnob(float x, float y) {
    for (int i = 0; i < static_cast<int>(knobTable.size()); ++i) {
        const KnobSpec& k = knobTable[static_cast<std::size_t>(i)];
        const float dx = x - k.x;
        const float dy = y - k.y;
        const float reach = k.radius + kKnobHitMargin;
        if (reach * reach >= dx * dx + dy * dy) return i;
    }
    return -1;
}

// The header lamp under the point (0 bypass, 1 zoom, 2 hide), or -1.
constexpr int hitHeaderLamp(float x, float y) {
    const float dy = y - kLampCentreY;
    if (dy > kLampHitHalfHeight || dy < -kLampHitHalfHeight) return -1;
    for (int i = 0; i < static_cast<int>(headerLamps.size()); ++i) {
        const float dx = x - headerLamps[static_cast<std::size_t>(i)].centreX;
        if (dx <= kLampHitHalfWidth && dx >= -kLampHitHalfWidth) return i;
    }
    return -1;
}

// The choice a mode selector shows for a normalised value among n choices.
constexpr int modeIndex(float value, int n) {
    if (value > 1.0f) return n - 1;
    if (value < 0.0f) return 0;
    const int i = static_cast<int>(value * static_cast<float>(n - 1) + 0.5f);
    return i > n - 1 ? n - 1 : i;
}

} // namespace tavren::layout
