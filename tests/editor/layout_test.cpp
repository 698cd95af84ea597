// The editor's layout tables and hit tests, as pure functions of a point.
#include "editor/editor_layout.h"

#include <gtest/gtest.h>

#include <set>

namespace tavren::layout {
namespace {

// Shared by the knob and lamp tests: expected is the index the hit test returns, a table row
// rather than a parameter number for knobs, and -1 is a miss.
struct PointCase {
    float x;
    float y;
    int expected;
};

// The rim points lie straight across or straight down from a centre, so the offset is the whole
// distance. The reach includes its rim: 48 still hits, 48.1 misses.
TEST(HitKnob, FindsTheKnobWithinRadiusPlusFourteen) {
    // DIVE MACRO sits at (1048, 152) with radius 34: reach 48.
    const PointCase cases[] = {
        {1048.0f, 152.0f, 0},          // centre
        {1048.0f + 48.0f, 152.0f, 0},  // exactly at radius + 14
        {1048.0f + 48.1f, 152.0f, -1}, // just beyond
        {1048.0f, 152.0f - 48.0f, 0},
        {84.0f, 376.0f, 1},           // DRIVE
        {84.0f + 41.0f, 376.0f, 1},   // 27 + 14
        {84.0f, 376.0f + 41.5f, -1},  // beyond DRIVE, short of the NOISE GATE reach
        {604.0f, 594.0f + 35.0f, 14}, // OCT +1 UP: 21 + 14
        {1073.0f, 498.0f, 19},        // OUTPUT, the last row
        {10.0f, 10.0f, -1},           // header, nothing
        {570.0f, 160.0f, -1},         // scope
    };
    for (const auto& c : cases)
        EXPECT_EQ(hitKnob(c.x, c.y), c.expected) << "at " << c.x << ", " << c.y;
}

// Fails if a neighbour's reach claims another knob's centre, since the index returned must be the
// row's own.
TEST(HitKnob, EveryCentreHitsItsOwnRow) {
    for (std::size_t i = 0; i < knobTable.size(); ++i)
        EXPECT_EQ(hitKnob(knobTable[i].x, knobTable[i].y), static_cast<int>(i))
            << knobTable[i].label;
}

// Lamp 0 ends at 1078 + 8.5 = 1086.5 and lamp 1 begins at 1098 - 8.5 = 1089.5, so 1087 and 1089
// fall between them. Both limits are inclusive, down as well as across: 14 and 34 hit, 13.9 and
// 34.1 miss.
TEST(HitHeaderLamp, ReachesEightAndAHalfAcrossAndTenDown) {
    const PointCase cases[] = {
        {1078.0f, 24.0f, 0},  {1078.0f - 8.5f, 24.0f, 0}, {1078.0f + 8.5f, 24.0f, 0},
        {1087.0f, 24.0f, -1}, // the gap between lamps 0 and 1 (centres 20 apart)
        {1089.0f, 24.0f, -1}, {1089.5f, 24.0f, 1},        {1098.0f, 14.0f, 1},
        {1098.0f, 34.0f, 1},  {1098.0f, 34.1f, -1},       {1098.0f, 13.9f, -1},
        {1118.0f, 24.0f, 2},  {1126.5f, 24.0f, 2},        {1127.0f, 24.0f, -1},
        {1060.0f, 24.0f, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hitHeaderLamp(c.x, c.y), c.expected) << "at " << c.x << ", " << c.y;
}

// The expected values fit value * (count - 1) rounded with halves going up: 0.25 of 3 gives 0.5,
// so choice 1, while 0.16 of 4 gives 0.48, so choice 0.
TEST(ModeIndex, RoundsToTheNearestChoiceAndClampsOutside) {
    struct Case {
        float value;
        int count;
        int expected;
    };
    const Case cases[] = {
        {0.49f, 3, 1}, {0.24f, 3, 0}, {0.25f, 3, 1}, {0.0f, 3, 0},    {1.0f, 3, 2},
        {-0.3f, 3, 0}, {1.7f, 3, 2},  {0.5f, 4, 2},  {0.16f, 4, 0},   {0.17f, 4, 1},
        {0.83f, 4, 2}, {0.84f, 4, 3}, {1.0f, 4, 3},  {1.0001f, 4, 3}, {-0.0001f, 4, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modeIndex(c.value, c.count), c.expected)
            << "value " << c.value << " of " << c.count;
}

TEST(Layout, EveryKnobParameterAppearsOnceAndNoModeParameterHasAKnob) {
    std::set<int> seen;
    // insert reports false in second when the parameter is already there, which names the
    // duplicate row.
    for (const auto& k : knobTable)
        EXPECT_TRUE(seen.insert(k.param).second) << k.label;
    for (int p : {DrvMode, CrsMode, DiveSyn, FltMode, DiveTrg, Bypass})
        EXPECT_EQ(seen.count(p), 0u) << p;
    EXPECT_EQ(seen.size(), 20u);

    std::set<float> radii;
    for (const auto& k : knobTable)
        radii.insert(k.radius);
    // Comparing floats exactly works here because small whole numbers have exact float values.
    EXPECT_EQ(radii, (std::set<float>{21, 22, 24, 26, 27, 34}));
}

TEST(Layout, ModeSelectorRectanglesHaveTheirRowWidthAndDoNotOverlap) {
    for (const ModeSelector* sel : modeSelectors) {
        for (int c = 0; c < sel->count; ++c) {
            const Rect& r = sel->rects[static_cast<std::size_t>(c)];
            EXPECT_EQ(r.width(), sel->width);
            EXPECT_EQ(r.top, 282);
            EXPECT_EQ(r.height(), 24);
            // Stricter than no overlap: edges that merely touch fail too, and the choices must run
            // left to right.
            if (c > 0) {
                EXPECT_LT(sel->rects[static_cast<std::size_t>(c - 1)].right, r.left);
            }
        }
    }
}

// Each miss leaves one coordinate in range, so a single edge decides it.
TEST(Layout, RectanglesAreHalfOpenAndTheResetAreaIsClosed) {
    EXPECT_TRUE(bypassRect.contains(774.0f, 11.0f));
    EXPECT_FALSE(bypassRect.contains(852.0f, 20.0f));
    EXPECT_FALSE(bypassRect.contains(800.0f, 37.0f));
    EXPECT_TRUE(hitResetButton(500.0f, 336.0f));
    EXPECT_TRUE(hitResetButton(640.0f, 366.0f));
    EXPECT_FALSE(hitResetButton(640.5f, 350.0f));
    EXPECT_FALSE(hitResetButton(520.0f, 335.9f));
}

} // namespace
} // namespace tavren::layout
