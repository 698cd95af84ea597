// The drawing kit's pieces that a frame is made of: the knob image cache, the arcs, the
// read-out texts, and the shapes drawn on a bare layer.
#include "dsp/param_curves.h"
#include "editor/draw_kit.h"
#include "editor/header_view.h"
#include "editor/knob_image.h"
#include "editor/knob_view.h"
#include "editor/palette.h"
#include "editor/panel_views.h"
#include "tests/support/locale_switch.h"
#include "view_support.h"

#include <set>

namespace tavren::viewtest {
namespace {

// Checks the drawing kit at three levels. Whole frames rendered through EditorView show which knob
// images the cache holds, pure functions are compared with tables of worked values, and shapes
// painted on a small layer are read back pixel by pixel. Where a test paints a layer itself, the
// DrawContext lives in an inner block, so it is destroyed before the first pixel is read. The
// locale is process-wide state, so the read-out tests put it back after each case.
constexpr std::uint32_t kPanelTopForKit = 0xFF0D111A;
constexpr std::uint32_t kPanelBottomForKit = 0xFF090C13;

using KnobCache = EditorView;

// Gathers the keys and checks on the way that an image leaves 6 pixels around the body on each
// side: key 34 gives 2 * 34 + 12 = 80 pixels square. The checks are non-fatal, so the full set
// comes back even when a size is wrong.
std::set<int> keysOf(const KnobImageCache& cache) {
    std::set<int> keys;
    for (const auto& [key, image] : cache) {
        keys.insert(key);
        EXPECT_EQ(image.width(), 2 * key + 12) << key;
        EXPECT_EQ(image.height(), 2 * key + 12) << key;
    }
    return keys;
}

// The same six keys are expected at both zooms, so a key must come from the knob's radius in
// layout units, not from its size on screen.
TEST_P(KnobCache, StandardLayoutRendersSixImagesAndRebuildsAfterAClear) {
    render();
    const std::set<int> standard{21, 22, 24, 26, 27, 34};
    EXPECT_EQ(keysOf(state.knobImageCache), standard);

    // A second frame reuses them.
    const gfx::Layer* diveMacro = &state.knobImageCache.at(34);
    render();
    // The addresses may only be compared while the cache is untouched; the clear below destroys
    // the images and leaves diveMacro dangling.
    EXPECT_EQ(&state.knobImageCache.at(34), diveMacro);
    EXPECT_EQ(state.knobImageCache.size(), 6u);

    // What closing the window does; the next frame renders them again.
    state.knobImageCache.clear();
    // The background is kept between frames too, so it is dropped along with the images and the
    // next frame starts with neither.
    background.release();
    render();
    EXPECT_EQ(keysOf(state.knobImageCache), standard);
}

INSTANTIATE_TEST_SUITE_P(Zoom, KnobCache, ::testing::Values(1.0f, 0.8f));

TEST(KnobImage, KeysAreRoundedRadiiClampedTo10Through72) {
    // Halves round up, so 10.5 gives 11 and 26.5 gives 27 while 26.49 stays at 26. Rounding alone
    // takes 71.6 to 72; 100, 9.4 and the negative radius need the clamp.
    const std::pair<float, int> cases[] = {{9.4f, 10},  {-3.0f, 10}, {10.5f, 11}, {26.49f, 26},
                                           {26.5f, 27}, {34.0f, 34}, {71.6f, 72}, {100.0f, 72}};
    for (const auto& [radius, key] : cases)
        EXPECT_EQ(knobImageKey(radius), key) << radius;
}

TEST(KnobImage, OutOfRangeRadiiUseTheClampedImageCentredOnTheKnob) {
    KnobImageCache cache;
    gfx::Layer layer;
    ASSERT_TRUE(layer.create(200, 200));
    {
        gfx::DrawContext dc(layer);
        drawKnobBody(dc, cache, 100.0f, 100.0f, 100.0f);
        drawKnobBody(dc, cache, 100.0f, 100.0f, 9.4f);
    }
    // The parentheses around the set keep the preprocessor from splitting the macro's arguments at
    // the comma inside the braces.
    ASSERT_EQ(keysOf(cache), (std::set<int>{10, 72}));
    // The 156-pixel body of key 72 reaches 72 pixels from the centre, no further.
    EXPECT_EQ(layer.pixel(100, 100) >> 24, 0xFFu);
    EXPECT_EQ(layer.pixel(100 - 70, 100) >> 24, 0xFFu);
    // The 156-pixel image spans 22 to 178 here, so x 23 still lies within it and tests its
    // transparent margin, not the bare layer beside it.
    EXPECT_EQ(layer.pixel(100 - 77, 100) >> 24, 0u);
    EXPECT_EQ(layer.pixel(100, 100 - 77) >> 24, 0u);
}

TEST(KnobImage, BodyFaceAndCapAreRenderedAtTheirRadii) {
    const gfx::Layer image = renderKnobImage(30); // 72 x 72, centre 36
    ASSERT_FALSE(image.empty());
    ASSERT_EQ(image.width(), 72);
    const auto alpha = [&](int x, int y) { return image.pixel(x, y) >> 24; };
    EXPECT_EQ(alpha(36, 36), 0xFFu);
    EXPECT_EQ(alpha(36, 36 - 28), 0xFFu); // inside the body
    EXPECT_EQ(alpha(36, 36 - 33), 0u);    // above it: transparent (the shadow falls below)
    EXPECT_GT(alpha(36, 36 + 32), 0u);    // the shadow below the body
    // The face is lighter at its top left than at its bottom right.
    const Rgb topLeft = rgbOf(image.pixel(36 - 12, 36 - 19));
    // Both points lie about 22.5 pixels from the centre, mirrored through it, so only the
    // direction of the shading can make them differ.
    const Rgb bottomRight = rgbOf(image.pixel(36 + 12, 36 + 19));
    EXPECT_GT(topLeft.b, bottomRight.b + 6) << topLeft << " vs " << bottomRight;
}

// Angles run clockwise from the right and the scale covers 270 degrees from 135. A plain knob
// sweeps value * 270; a centred one starts at the top, 270, and sweeps (value - 0.5) * 270, so
// 0.75 gives 67.5 and values below the middle give a negative, anticlockwise sweep.
TEST(KnobArc, SweepsFromTheStartOrFromTheTopForCentredKnobs) {
    struct Case {
        float value;
        bool centred;
        float start;
        float sweep;
    };
    const Case cases[] = {
        {0.0f, false, 135.0f, 0.0f},   {0.5f, false, 135.0f, 135.0f}, {1.0f, false, 135.0f, 270.0f},
        {2.0f, false, 135.0f, 270.0f}, {-1.0f, false, 135.0f, 0.0f},  {0.5f, true, 270.0f, 0.0f},
        {0.0f, true, 270.0f, -135.0f}, {1.0f, true, 270.0f, 135.0f},  {0.75f, true, 270.0f, 67.5f},
    };
    for (const Case& c : cases) {
        const KnobArc arc = knobValueArc(c.value, c.centred);
        EXPECT_FLOAT_EQ(arc.start, c.start) << c.value << (c.centred ? " centred" : "");
        EXPECT_FLOAT_EQ(arc.sweep, c.sweep) << c.value << (c.centred ? " centred" : "");
    }
}

// The read-outs as the editor shows them, and the same under a host's comma locale.
class ReadoutText : public ::testing::TestWithParam<const char*> {
protected:
    // Runs after a failed or skipped case as well, so a comma locale can't leak into later tests.
    void TearDown() override { test::switchToCLocale(); }
};

TEST_P(ReadoutText, FormatsAsTheEditorShowsThem) {
    if (std::string(GetParam()) == test::kGermanLocale.posixName) {
        std::string why;
        if (!test::switchToCommaLocale(test::kGermanLocale, why)) GTEST_SKIP() << why;
    }
    // The texts are formatted while this array is built, so the locale switch has to come first.
    // 3.25 is an exact tie and goes to the even digit, 3.2. -0.04 rounds to zero and must then
    // show a plus sign, whereas -0.05f is stored slightly beyond the half and becomes -0.1.
    const std::pair<std::string, std::string> cases[] = {
        {effectiveRateText(44100.0f), "EFF RATE: 44100 Hz"},
        {effectiveRateText(0.0f), "EFF RATE: 0 Hz"},
        {effectiveRateText(3675.6f), "EFF RATE: 3676 Hz"},
        {quantBitsText(16.0f), "QUANT: 16.0 BITS"},
        {quantBitsText(3.25f), "QUANT: 3.2 BITS"},
        {diveShiftText(0.0f), "DIVE SHIFT: +0.0 st"},
        {diveShiftText(-0.04f), "DIVE SHIFT: +0.0 st"},
        {diveShiftText(-0.05f), "DIVE SHIFT: -0.1 st"},
        {diveShiftText(-12.0f), "DIVE SHIFT: -12.0 st"},
        {diveShiftText(7.26f), "DIVE SHIFT: +7.3 st"},
        {plungeText(-0.049f, 0.0f), "+0.0 st  (0%)"},
        {plungeText(-24.0f, 1.0f), "-24.0 st  (100%)"},
        {plungeText(-6.04f, 0.255f), "-6.0 st  (26%)"},
    };
    for (const auto& [shown, expected] : cases)
        EXPECT_EQ(shown, expected);
}

INSTANTIATE_TEST_SUITE_P(Locales, ReadoutText, ::testing::Values("C", "de_DE.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names may not contain the dot and hyphen of the locale name,
                             // hence the plain words.
                             return std::string(info.param) == "C" ? std::string("C")
                                                                   : std::string("German");
                         });

// The trace height is 141 - 44 * value with the value held within 1.1 either way: 0.5 gives 119,
// and 3 gives 141 - 48.4 = 92.6.
TEST(LiveViewGeometry, ScopeAndCurveFollowTheirFormulas) {
    EXPECT_FLOAT_EQ(scopeY(0.0f), 141.0f);
    EXPECT_FLOAT_EQ(scopeY(3.0f), 141.0f - 1.1f * 44.0f);
    EXPECT_FLOAT_EQ(scopeY(-3.0f), 141.0f + 1.1f * 44.0f);
    EXPECT_FLOAT_EQ(scopeY(0.5f), 119.0f);
    EXPECT_NEAR(curves::diveCurveExponent(0.0f), 0.45f, 1e-6f);
    EXPECT_NEAR(curves::diveCurveExponent(1.0f), 2.4f, 1e-5f);
}

TEST(ProgramButton, ShowsTheCurrentProgramOrInitClean) {
    auto instance = std::make_unique<PluginInstance>();
    instance->setProgram(3);
    const EditorHost& host = instance->editorHost();
    EXPECT_EQ(programButtonText(host.programName(host.currentProgram())),
              instance->programName(3) + "  v");
    // Indices past either end of the program list must still give a readable label.
    EXPECT_EQ(programButtonText(host.programName(30)), "Init Clean  v");
    EXPECT_EQ(programButtonText(host.programName(-1)), "Init Clean  v");
}

// The kit's shapes on a bare layer.
class Kit : public ::testing::Test {
protected:
    // Each test gets its own fixture and so a new layer; a failed assertion here keeps the test
    // body from running.
    void SetUp() override { ASSERT_TRUE(layer.create(120, 80)); }
    // Keeps a picture only when the test failed. The file is named after the test, so a later
    // failure of the same test overwrites it.
    void TearDown() override {
        if (!HasFailure()) return;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto path = std::filesystem::temp_directory_path() /
                          ("tavren_Kit_" + std::string(info->name()) + ".png");
        if (gfx::writePng(layer, path.string()))
            std::cerr << "rendered layer written to " << path.string() << "\n";
    }
    std::uint32_t alphaAt(int x, int y) const { return layer.pixel(x, y) >> 24; }
    gfx::Layer layer;
};

TEST_F(Kit, RoundRectRadiusBeyondHalfGivesACapsuleAndZeroARectangle) {
    {
        gfx::DrawContext dc(layer);
        // The radius of 50 is cut to half the shorter side, 20 / 2 = 10. The shape covers x 10 to
        // 70 and y 10 to 30, so (69, 29) is its last corner pixel.
        roundRect(dc, 10.0f, 10.0f, 60.0f, 20.0f, 50.0f, gfx::Brush::solid(0xFFFFFFFF),
                  std::nullopt);
        roundRect(dc, 10.0f, 40.0f, 60.0f, 20.0f, 0.0f, gfx::Brush::solid(0xFFFFFFFF),
                  std::nullopt);
    }
    // Capsule: the ends are half circles of radius 10, so the corners stay empty while the
    // middle of each end is filled.
    EXPECT_EQ(alphaAt(10, 10), 0u);
    EXPECT_EQ(alphaAt(69, 29), 0u);
    EXPECT_EQ(alphaAt(11, 20), 0xFFu);
    EXPECT_EQ(alphaAt(68, 20), 0xFFu);
    EXPECT_EQ(alphaAt(40, 11), 0xFFu);
    // Radius 0: a plain rectangle, corners filled.
    EXPECT_EQ(alphaAt(10, 40), 0xFFu);
    EXPECT_EQ(alphaAt(69, 59), 0xFFu);
    EXPECT_EQ(alphaAt(9, 40), 0u);
}

TEST_F(Kit, PanelWithoutTitleHasNoAccentBar) {
    {
        gfx::DrawContext dc(layer);
        drawPanel(dc, 0.0f, 0.0f, 120.0f, 80.0f, "", true, "", 8.0f);
    }
    // Row 16 is sampled at its centre, 16.5. The same pixel is read again after the titled panel
    // is drawn over this one, so the title alone accounts for the change to amber.
    const Rgb fill = gradientAt(kPanelTopForKit, kPanelBottomForKit, 0.0f, 80.0f, 16.5f);
    EXPECT_LE(distance(rgbOf(layer.pixel(12, 16)), fill), 2) << rgbOf(layer.pixel(12, 16));

    {
        gfx::DrawContext dc(layer);
        drawPanel(dc, 0.0f, 0.0f, 120.0f, 80.0f, "T", true, "", 8.0f);
    }
    EXPECT_LE(distance(rgbOf(layer.pixel(12, 16)), rgbOf(palette::amberBase)), 2);
}

TEST_F(Kit, ButtonWithoutTextDrawsOnlyItsShape) {
    {
        gfx::DrawContext dc(layer);
        drawButton(dc, 0.0f, 0.0f, 120.0f, 80.0f, "", false, false, false, 9.0f, 4.5f);
    }
    const Rgb fill = rgbOf(0xFF0E131D);
    // The grid starts 10 pixels in, clear of the outline and the rounded corners, and the first
    // stray pixel ends the test.
    for (int y = 10; y < 70; y += 5)
        for (int x = 10; x < 110; x += 5)
            ASSERT_LE(distance(rgbOf(layer.pixel(x, y)), fill), 1) << x << ", " << y;
}

TEST_F(Kit, TextWiderThanItsButtonStaysOnOneLine) {
    {
        gfx::DrawContext dc(layer);
        drawButton(dc, 0.0f, 20.0f, 60.0f, 24.0f,
                   "A VERY LONG BUTTON LABEL THAT CANNOT FIT IN SIXTY UNITS", false, false, false,
                   9.0f, 4.5f);
    }
    // Nothing of the text spills beyond the button's row.
    const Rgb fill = rgbOf(0xFF0E131D);
    // The button covers y 20 to 44, so rows 18 and 46 lie just outside it, where a wrapped second
    // line would leave ink.
    for (int x = 5; x < 55; ++x) {
        EXPECT_EQ(alphaAt(x, 18), 0u) << x;
        EXPECT_EQ(alphaAt(x, 46), 0u) << x;
    }
    // And something is drawn inside it.
    int inked = 0;
    // Row 32 is the button's mid-height. Only pixels clearly different from the fill count as ink,
    // so a button that dropped its text altogether fails too.
    for (int x = 4; x < 56; ++x)
        if (distance(rgbOf(layer.pixel(x, 32)), fill) > 20) ++inked;
    EXPECT_GT(inked, 5);
}

} // namespace
} // namespace tavren::viewtest
