// The drawing service on real off-screen layers: what each primitive puts into which pixels.
#include "platform/gfx.h"

#include "tests/editor/image_check.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// <windows.h> still defines the segment qualifiers of 16-bit days.
#undef near
#undef far
#endif

namespace tavren::gfx {
namespace {

#ifdef _WIN32
// GDI+ measures text with the glyph advances of the size it draws at, so a measurement in
// layout units moves a little with the transform; the glow's path gradient is blended from the
// outline in steps and reaches its centre colour only close to the centre.
constexpr double kScaledMeasureTolerance = 0.06;
constexpr int kGlowCentreTolerance = 20;

bool underWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
#else
constexpr double kScaledMeasureTolerance = 0.02;
constexpr int kGlowCentreTolerance = 14;

bool underWine() {
    return false;
}
#endif

using test::alphaOf;
using test::blueOf;
using test::inkBox;
using test::keepImageOnFailure;
using test::near;
using test::redOf;

class GfxTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(layer.create(120, 80)); }
    void TearDown() override { keepImageOnFailure(layer); }
    Layer layer;
};

TEST_F(GfxTest, SolidFillsLandPremultipliedAndScaled) {
    {
        DrawContext dc(layer);
        ASSERT_TRUE(dc.valid());
        dc.fillRect({10, 10, 20, 10}, Brush::solid(0xFF336699));
        dc.fillRect({50, 10, 20, 10}, Brush::solid(0x80FF0000));
        dc.save();
        dc.scale(0.8f, 0.8f);
        dc.fillRect({100, 50, 20, 20}, Brush::solid(0xFF00FF00)); // pixels 80..96, 40..56
        dc.restore();
        dc.fillRect({0, 70, 5, 5}, Brush::solid(0xFFFFFFFF)); // restore dropped the scale
        EXPECT_EQ(dc.status, 0);
    }
    EXPECT_EQ(layer.pixel(15, 15), 0xFF336699u);
    EXPECT_EQ(layer.pixel(9, 15), 0u);
    EXPECT_EQ(layer.pixel(30, 15), 0u);
    EXPECT_TRUE(near(layer.pixel(60, 15), 0x80800000u)) << std::hex << layer.pixel(60, 15);
    EXPECT_EQ(layer.pixel(81, 41), 0xFF00FF00u);
    EXPECT_EQ(layer.pixel(95, 55), 0xFF00FF00u);
    EXPECT_EQ(layer.pixel(97, 57), 0u);
    EXPECT_EQ(layer.pixel(2, 72), 0xFFFFFFFFu);
    EXPECT_EQ(layer.pixel(-1, 0), 0u);
    EXPECT_EQ(layer.pixel(120, 0), 0u);
}

TEST_F(GfxTest, LinearGradientRunsBetweenItsPointsAndRepeatsBeyond) {
    {
        DrawContext dc(layer);
        // 40 units from red to blue, filled over 120: two repeats after the first run.
        dc.fillRect({0, 0, 120, 80}, Brush::linear({0, 0}, 0xFFFF0000, {40, 0}, 0xFF0000FF));
    }
    struct Case {
        int x;
        int red;
        int blue;
    };
    const Case cases[] = {{0, 252, 3}, {20, 128, 128}, {39, 3, 252}, {40, 252, 3}, {100, 128, 128}};
    for (const Case& c : cases) {
        const std::uint32_t p = layer.pixel(c.x, 40);
        EXPECT_NEAR(redOf(p), c.red, 8) << "x " << c.x;
        EXPECT_NEAR(blueOf(p), c.blue, 8) << "x " << c.x;
        EXPECT_EQ(alphaOf(p), 255) << "x " << c.x;
    }
}

TEST_F(GfxTest, EllipseGlowFadesFromCentreToNothingAtItsEdge) {
    {
        DrawContext dc(layer);
        const RectF glow{20, 20, 80, 40};
        dc.fillRect({0, 0, 120, 80}, Brush::ellipseGlow(glow, 0xFFE2BC7A));
    }
    EXPECT_TRUE(near(layer.pixel(60, 40), 0xFFE2BC7A, kGlowCentreTolerance))
        << std::hex << layer.pixel(60, 40);
    EXPECT_LT(alphaOf(layer.pixel(98, 40)), 20);
    EXPECT_NEAR(alphaOf(layer.pixel(80, 40)), 128, 12); // halfway out along the long axis
    EXPECT_NEAR(alphaOf(layer.pixel(60, 50)), 128, 12); // halfway out along the short axis
    EXPECT_EQ(layer.pixel(5, 5), 0u);                   // outside the ellipse: nothing
    EXPECT_EQ(layer.pixel(22, 22), 0u);                 // the box's corner is outside too
}

TEST_F(GfxTest, EllipsesFillAndStrokeTheirOutline) {
    {
        DrawContext dc(layer);
        dc.fillEllipse({10, 10, 60, 40}, Brush::solid(0xFFFFFFFF));
        dc.strokeEllipse({80, 20, 30, 30}, Pen::solid(0xFFFF0000, 2));
    }
    EXPECT_EQ(layer.pixel(40, 30), 0xFFFFFFFFu);
    EXPECT_EQ(layer.pixel(12, 30), 0xFFFFFFFFu); // just inside the left extreme
    EXPECT_EQ(layer.pixel(11, 11), 0u);          // the box corner
    EXPECT_EQ(layer.pixel(95, 35), 0u);          // a stroke leaves the inside empty
    EXPECT_GT(alphaOf(layer.pixel(95, 20)), 200);
    EXPECT_GT(alphaOf(layer.pixel(80, 35)), 200);
}

TEST_F(GfxTest, RoundRectCornersNeverInvert) {
    struct Case {
        float radius;
        bool cornerFilled;
    };
    // A 40 x 20 box at (40, 30): radius 0 is a plain rectangle, 6 rounds the corners, 50 is
    // wider than the box and becomes a capsule, never a shape turned inside out.
    const Case cases[] = {{0, true}, {6, false}, {50, false}};
    for (const Case& c : cases) {
        layer.clear(0);
        {
            DrawContext dc(layer);
            dc.fillPath(roundRectPath({40, 30, 40, 20}, c.radius), Brush::solid(0xFFFFFFFF));
        }
        EXPECT_EQ(layer.pixel(40, 30) != 0, c.cornerFilled) << "radius " << c.radius;
        EXPECT_EQ(layer.pixel(60, 40), 0xFFFFFFFFu) << "radius " << c.radius;
        EXPECT_EQ(layer.pixel(60, 30), 0xFFFFFFFFu) << "radius " << c.radius;
        EXPECT_EQ(layer.pixel(39, 40), 0u) << "radius " << c.radius;
        keepImageOnFailure(layer, "_r" + std::to_string(static_cast<int>(c.radius)));
    }
}

TEST_F(GfxTest, PensHaveWidthCapsAndGradientBrushes) {
    {
        DrawContext dc(layer);
        dc.drawLine({20, 10}, {60, 10}, Pen::solid(0xFFFFFFFF, 6, false));
        dc.drawLine({20, 30}, {60, 30}, Pen::solid(0xFFFFFFFF, 6, true));
        const Brush fade = Brush::linear({0, 40}, 0xFFFF0000, {0, 78}, 0xFF0000FF);
        dc.drawLine({100, 40}, {100, 78}, Pen::withBrush(fade, 4));
    }
    EXPECT_EQ(layer.pixel(40, 12), 0xFFFFFFFFu); // half the width either side
    EXPECT_EQ(layer.pixel(40, 14), 0u);
    EXPECT_EQ(layer.pixel(61, 10), 0u);          // flat cap ends at the end point
    EXPECT_EQ(layer.pixel(61, 30), 0xFFFFFFFFu); // round cap reaches past it
    EXPECT_GT(redOf(layer.pixel(100, 41)), 200);
    EXPECT_LT(blueOf(layer.pixel(100, 41)), 40);
    EXPECT_GT(blueOf(layer.pixel(100, 77)), 200);
}

TEST_F(GfxTest, ArcsAndPolylinesFollowTheirGeometry) {
    {
        DrawContext dc(layer);
        // From 9 o'clock clockwise through 12 to 3 o'clock: the upper half of the circle.
        dc.drawArc({20, 20, 40, 40}, 180, 180, Pen::solid(0xFFFFFFFF, 3));
        const PointF zigzag[] = {{70, 70}, {85, 50}, {100, 70}};
        dc.drawPolyline(zigzag, Pen::solid(0xFFFFFFFF, 3));
    }
    EXPECT_GT(alphaOf(layer.pixel(40, 20)), 200); // top of the circle
    EXPECT_EQ(layer.pixel(40, 60), 0u);           // the lower half is not drawn
    EXPECT_GT(alphaOf(layer.pixel(85, 51)), 200);
    EXPECT_EQ(layer.pixel(85, 68), 0u); // open polyline: no closing line along the bottom
}

TEST_F(GfxTest, BadArgumentsAreRecordedAndDrawingGoesOn) {
    DrawContext dc(layer);
    dc.scale(0, 1);
    dc.fillRect({NAN, 0, 10, 10}, Brush::solid(0xFFFFFFFF));
    dc.fillRect({0, 0, 10, 10}, Brush::linear({5, 5}, 0xFFFFFFFF, {5, 5}, 0xFF000000));
    dc.drawArc({0, 0, 0, 10}, 0, 90, Pen::solid(0xFFFFFFFF, 1));
    dc.drawLine({0, 0}, {10, 10}, Pen::solid(0xFFFFFFFF, -1));
    EXPECT_NE(dc.status, 0);
    dc.fillRect({50, 50, 10, 10}, Brush::solid(0xFF102030));
    EXPECT_EQ(layer.pixel(55, 55), 0xFF102030u);
    EXPECT_EQ(layer.pixel(5, 5), 0u);
}

TEST(GfxFont, AMissingFamilyFallsBackToTheSystemSansSerif) {
    const Font sans = loadFont("sans-serif", 10, false);
    ASSERT_TRUE(sans.valid);
    ASSERT_FALSE(sans.usedFamily.empty());
    const Font segoe = loadFont("Segoe UI", 10, true);
    EXPECT_TRUE(segoe.valid);
    EXPECT_EQ(segoe.family, "Segoe UI");
    EXPECT_EQ(segoe.usedFamily, sans.usedFamily);
    const Font nonsense = loadFont("No Such Family 7f3a", 10, false);
    EXPECT_EQ(nonsense.usedFamily, sans.usedFamily);
    EXPECT_FALSE(loadFont("Segoe UI", 0, false).valid);

    Layer layer;
    ASSERT_TRUE(layer.create(200, 40));
    {
        DrawContext dc(layer);
        dc.drawText("TAVRENGRIND", segoe, Brush::solid(0xFFCEDAEA), {4, 4, 0, 0});
    }
    EXPECT_GT(inkBox(layer).width(), 30) << "fallback text must still be drawn";
    keepImageOnFailure(layer);
}

TEST(GfxText, MeasurementGrowsWithTextAndSizeButNotWithScale) {
    Layer layer;
    ASSERT_TRUE(layer.create(10, 10));
    const Font small = loadFont("Segoe UI", 10, false);
    const Font large = loadFont("Segoe UI", 20, false);
    DrawContext dc(layer);
    float previous = 0;
    for (const char* text : {"8", "88", "888", "8888 dB"}) {
        const SizeF size = dc.measureText(text, small);
        EXPECT_GT(size.width, previous) << text;
        EXPECT_GT(size.height, 8.0f) << text;
        EXPECT_LT(size.height, 20.0f) << text;
        previous = size.width;
    }
    const SizeF a = dc.measureText("DRIVE", small);
    const SizeF b = dc.measureText("DRIVE", large);
    EXPECT_NEAR(b.width, 2 * a.width, 0.1 * a.width);
    dc.scale(0.8f, 0.8f);
    const SizeF zoomed = dc.measureText("DRIVE", small);
    EXPECT_NEAR(zoomed.width, a.width, kScaledMeasureTolerance * a.width)
        << "layout units must not move with zoom";
    EXPECT_EQ(dc.measureText("", small).width, 0.0f);
    const SizeF wrapped = dc.measureText("one two three four five six", small, 40);
    EXPECT_GT(wrapped.height, 2.5f * a.height);
    EXPECT_LE(wrapped.width, 40.5f);
}

class GfxTextPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(layer.create(240, 120));
        font = loadFont("Segoe UI", 14, true);
        ASSERT_TRUE(font.valid);
    }
    void TearDown() override { keepImageOnFailure(layer); }
    gfx::RectI draw(std::string_view text, RectF box, TextFormat format) {
        layer.clear(0);
        {
            DrawContext dc(layer);
            dc.drawText(text, font, Brush::solid(0xFFFFFFFF), box, format);
        }
        return inkBox(layer);
    }
    Layer layer;
    Font font;
};

TEST_F(GfxTextPlacement, AtAPointNearCentreAndFarAlign) {
    const TextFormat nearNear{};
    const TextFormat centred{Align::centre, Align::centre};
    const TextFormat farFar{Align::farEdge, Align::farEdge};
    const gfx::RectI atNear = draw("MIX", {120, 60, 0, 0}, nearNear);
    EXPECT_GE(atNear.left, 119);
    EXPECT_LE(atNear.left, 123);
    EXPECT_GE(atNear.top, 60);
    const gfx::RectI atCentre = draw("MIX", {120, 60, 0, 0}, centred);
    EXPECT_NEAR((atCentre.left + atCentre.right) / 2.0, 120, 2.5);
    EXPECT_NEAR((atCentre.top + atCentre.bottom) / 2.0, 60, 4);
    const gfx::RectI atFar = draw("MIX", {120, 60, 0, 0}, farFar);
    EXPECT_LE(atFar.right, 121);
    EXPECT_GE(atFar.right, 116);
    EXPECT_LE(atFar.bottom, 60);
}

TEST_F(GfxTextPlacement, InARectangleAlignsBothWays) {
    const RectF box{20, 20, 200, 80};
    const gfx::RectI left = draw("GATE", box, {Align::nearEdge, Align::nearEdge});
    const gfx::RectI middle = draw("GATE", box, {Align::centre, Align::centre});
    const gfx::RectI right = draw("GATE", box, {Align::farEdge, Align::farEdge});
    EXPECT_LE(left.left, 23);
    EXPECT_LE(left.top, 26);
    EXPECT_NEAR((middle.left + middle.right) / 2.0, 120, 2.5);
    EXPECT_NEAR((middle.top + middle.bottom) / 2.0, 60, 4);
    EXPECT_GE(right.right, 216);
    EXPECT_GE(right.bottom, 94);
}

TEST_F(GfxTextPlacement, WrapsOrKeepsOneLineWithAnEllipsis) {
    const std::string text = "SUB KEEP LOW PASS HOLD";
    const RectF narrow{10, 10, 90, 100};
    const gfx::RectI wrapped = draw(text, narrow, {});
    const gfx::RectI oneLine = draw(text, narrow, {Align::nearEdge, Align::nearEdge, true, false});
    const gfx::RectI cut = draw(text, narrow, {Align::nearEdge, Align::nearEdge, true, true});
    EXPECT_GT(wrapped.height(), 2 * oneLine.height()) << "wrapping takes several lines";
    EXPECT_NEAR(cut.height(), oneLine.height(), 2) << "the ellipsis keeps one line";
    // Without trimming the line runs into the clip at the rectangle's edge; trimmed, it ends
    // in an ellipsis that fits.
    EXPECT_EQ(oneLine.right, 100);
    EXPECT_LE(cut.right, 100);
    layer.clear(0);
    {
        DrawContext dc(layer);
        dc.drawText(text, font, Brush::solid(0xFFFFFFFF), narrow,
                    {Align::nearEdge, Align::nearEdge, true, true});
        const SizeF whole = dc.measureText(text, font);
        EXPECT_GT(whole.width, narrow.width);
    }
    // The ellipsis' dots sit low: near the cut's right end the upper half of the line is empty.
    int upperInk = 0;
    for (int x = cut.right - 3; x < cut.right; ++x)
        for (int y = cut.top; y < (cut.top + cut.bottom) / 2; ++y)
            if (alphaOf(layer.pixel(x, y)) > 60) ++upperInk;
    EXPECT_EQ(upperInk, 0);
}

TEST_F(GfxTextPlacement, NarrowBytesAreWidenedAsLatin1) {
    EXPECT_EQ(widenBytes("dB"), "dB");
    EXPECT_EQ(widenBytes("\xB1"
                         "3"),
              "\xC2\xB1"
              "3"); // plus-minus sign
    EXPECT_EQ(widenBytes("\xFF"), "\xC3\xBF");
    // Invalid UTF-8 still draws (replacement characters) rather than nothing.
    EXPECT_GT(draw("\xB1\xFF", {10, 10, 0, 0}, {}).width(), 4);
}

TEST(GfxImage, ScalingIsSmoothAndKeepsEdgesOpaque) {
    Layer checker;
    ASSERT_TRUE(checker.create(4, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            DrawContext dc(checker);
            dc.fillRect({float(x), float(y), 1, 1},
                        Brush::solid((x + y) % 2 ? 0xFFFFFFFF : 0xFF000000));
        }
    const auto distinctGreys = [](const Layer& l) {
        std::vector<bool> seen(256, false);
        int count = 0;
        for (int y = 0; y < l.height(); ++y)
            for (int x = 0; x < l.width(); ++x) {
                const int g = test::greenOf(l.pixel(x, y));
                if (!seen[static_cast<std::size_t>(g)]) ++count;
                seen[static_cast<std::size_t>(g)] = true;
            }
        return count;
    };
    Layer smooth;
    Layer blocky;
    ASSERT_TRUE(smooth.create(40, 40));
    ASSERT_TRUE(blocky.create(40, 40));
    {
        DrawContext a(smooth);
        a.drawImage(checker, {0, 0, 40, 40}, Filter::bicubic);
        DrawContext b(blocky);
        b.drawImage(checker, {0, 0, 40, 40}, Filter::nearest);
    }
    EXPECT_EQ(distinctGreys(blocky), 2);
    EXPECT_GT(distinctGreys(smooth), 5);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(alphaOf(smooth.pixel(i, 0)), 255) << "top edge " << i;
        EXPECT_EQ(alphaOf(smooth.pixel(39, i)), 255) << "right edge " << i;
    }

    keepImageOnFailure(smooth, "_smooth");
    // Shrinking fine stripes four times averages them instead of picking every fourth.
    if (underWine()) GTEST_SKIP() << "Wine's GDI+ samples instead of filtering when it shrinks";
    Layer stripes;
    ASSERT_TRUE(stripes.create(64, 64));
    {
        DrawContext dc(stripes);
        dc.fillRect({0, 0, 64, 64}, Brush::solid(0xFF000000));
        for (int x = 0; x < 64; x += 2)
            dc.fillRect({float(x), 0, 1, 64}, Brush::solid(0xFFFFFFFF));
    }
    Layer small;
    ASSERT_TRUE(small.create(16, 16));
    {
        DrawContext dc(small);
        dc.drawImage(stripes, {0, 0, 16, 16});
    }
    for (int x = 2; x < 14; ++x)
        EXPECT_NEAR(test::greenOf(small.pixel(x, 8)), 128, 24) << x;
    keepImageOnFailure(small, "_small");
}

TEST(GfxLayer, CopyClearPngAndBmpKeepThePixels) {
    Layer a;
    ASSERT_TRUE(a.create(30, 20));
    EXPECT_FALSE(Layer().create(0, 5));
    a.clear(0xFF0B1018);
    {
        DrawContext dc(a);
        dc.fillRect({0, 19, 1, 1}, Brush::solid(0xFFFF0000)); // bottom-left corner
        dc.fillRect({5, 5, 4, 4}, Brush::solid(0x80FFFFFF));
    }
    Layer b;
    ASSERT_TRUE(b.create(40, 10));
    b.copyFrom(a); // the overlap only: 30 x 10
    EXPECT_EQ(b.pixel(29, 9), 0xFF0B1018u);
    EXPECT_EQ(b.pixel(30, 5), 0u);
    EXPECT_TRUE(near(b.pixel(6, 6), a.pixel(6, 6), 0));

    test::TempFolder folder;
    ASSERT_TRUE(writePng(a, folder.file("a.png")));
    Layer back;
    ASSERT_TRUE(readPng(back, folder.file("a.png")));
    ASSERT_EQ(back.width(), 30);
    ASSERT_EQ(back.height(), 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_TRUE(near(back.pixel(x, y), a.pixel(x, y), 1)) << x << "," << y;
    EXPECT_FALSE(readPng(back, folder.file("missing.png")));

    const std::vector<std::uint8_t> bmp = encodeBmp24(a);
    const std::size_t rowBytes = (30 * 3 + 3) & ~3u;
    ASSERT_EQ(bmp.size(), 54 + rowBytes * 20);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(bmp[28], 24); // bits per pixel
    // Bottom-up: the first stored row is the layer's last, starting with the red corner.
    EXPECT_EQ(bmp[54], 0x00);
    EXPECT_EQ(bmp[55], 0x00);
    EXPECT_EQ(bmp[56], 0xFF);
    EXPECT_EQ(bmp[57], 0x18); // then the background, blue first
    EXPECT_TRUE(encodeBmp24(Layer()).empty());
}

// A clip on whole pixels, set under a scaling transform, leaves every pixel outside it alone and
// keeps every pixel inside it as the unclipped drawing makes it, but for the rasteriser's
// rounding where a shape crosses the clip's edge; an area copy copies only its pixels.
// An area copy copies only its pixels, clamped to the layers.
TEST_F(GfxTest, AnAreaCopyCopiesOnlyItsPixels) {
    Layer whole;
    ASSERT_TRUE(whole.create(120, 80));
    {
        DrawContext dc(whole);
        dc.scale(0.8f, 0.8f);
        dc.fillEllipse({30, 20, 70, 50}, Brush::solid(0x806EC4E8));
        dc.fillRect({0, 0, 150, 100}, Brush::solid(0x40F6DAA2));
    }
    Layer copy;
    ASSERT_TRUE(copy.create(120, 80));
    copy.copyFrom(whole, {-5, 30, 60, 500});
    int wrong = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            if (copy.pixel(x, y) != (x < 60 && y >= 30 ? whole.pixel(x, y) : 0u)) ++wrong;
    EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace tavren::gfx
