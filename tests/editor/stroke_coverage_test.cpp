// The area-coverage stroker against a reference that samples the stroke's region, 16 x 16 points
// a pixel: the union of one rectangle per segment and the mitre (or bevel) wedge at each corner.
// The traces are the scope's kinds: smooth, a staircase, and noise with corners of a few
// degrees.
#include "platform/stroke_coverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace tavren::gfx {
namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 100;

// The levels of one stroke over the whole kWidth x kHeight area (zero outside its rectangle).
std::vector<int> strokeLevels(StrokeCoverage& stroker, const std::vector<PointF>& points,
                              float width, const AffineMap& map = {}) {
    std::vector<int> levels(kWidth * kHeight, 0);
    const RectI area = stroker.cover(map, points, width, {0, 0, kWidth, kHeight});
    if (area.width() <= 0 || area.height() <= 0) return levels;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(area.width() * area.height()), 0xAB);
    stroker.writeMask(mask.data(), area.width());
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            levels[(area.top + y) * kWidth + area.left + x] = mask[y * area.width() + x];
    return levels;
}

// Whether the point lies on the left of (or on) every edge of the convex polygon, taken in
// either winding.
bool insideConvex(const std::vector<PointF>& poly, double x, double y) {
    int positive = 0;
    int negative = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const PointF& a = poly[i];
        const PointF& b = poly[(i + 1) % poly.size()];
        const double side = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        if (side > 0) ++positive;
        if (side < 0) ++negative;
    }
    return positive == 0 || negative == 0;
}

// The stroke's region as convex pieces, built independently of the stroker's decomposition.
std::vector<std::vector<PointF>> strokeRegion(const std::vector<PointF>& points, float width) {
    std::vector<std::vector<PointF>> pieces;
    const double half = width / 2.0;
    const auto unit = [&](std::size_t i) {
        const double dx = points[i + 1].x - points[i].x;
        const double dy = points[i + 1].y - points[i].y;
        const double l = std::hypot(dx, dy);
        return std::pair{dx / l, dy / l};
    };
    const auto at = [](double x, double y) {
        return PointF{static_cast<float>(x), static_cast<float>(y)};
    };
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const auto [ux, uy] = unit(i);
        const PointF a = points[i];
        const PointF b = points[i + 1];
        pieces.push_back(
            {at(a.x - uy * half, a.y + ux * half), at(b.x - uy * half, b.y + ux * half),
             at(b.x + uy * half, b.y - ux * half), at(a.x + uy * half, a.y - ux * half)});
        if (i + 2 < points.size()) {
            const auto [vx, vy] = unit(i + 1);
            const double cross = ux * vy - uy * vx;
            const double dot = ux * vx + uy * vy;
            if (cross == 0) continue;
            const double s = cross > 0 ? -half : half;
            const PointF from = at(b.x - uy * s, b.y + ux * s);
            const PointF to = at(b.x - vy * s, b.y + vx * s);
            if (100.0 * (1.0 + dot) >= 2.0) {
                const double r = 1.0 / (1.0 + dot);
                pieces.push_back(
                    {b, from, at(b.x + (-uy * s - vy * s) * r, b.y + (ux * s + vx * s) * r), to});
            } else {
                pieces.push_back({b, from, to});
            }
        }
    }
    return pieces;
}

// Coverage in 0..255 of every pixel by the sampled region.
std::vector<int> sampledCoverage(const std::vector<PointF>& points, float width) {
    constexpr int kGrid = 16;
    constexpr int kColumns = kWidth * kGrid;
    constexpr int kRows = kHeight * kGrid;
    std::vector<char> inside(static_cast<std::size_t>(kColumns) * kRows, 0);
    for (const auto& piece : strokeRegion(points, width)) {
        float left = piece[0].x, right = left, top = piece[0].y, bottom = top;
        for (const PointF& p : piece) {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        const int c0 = std::max(0, static_cast<int>(std::floor(left * kGrid)));
        const int c1 = std::min(kColumns, static_cast<int>(std::ceil(right * kGrid)) + 1);
        const int r0 = std::max(0, static_cast<int>(std::floor(top * kGrid)));
        const int r1 = std::min(kRows, static_cast<int>(std::ceil(bottom * kGrid)) + 1);
        for (int r = r0; r < r1; ++r)
            for (int c = c0; c < c1; ++c)
                if (insideConvex(piece, (c + 0.5) / kGrid, (r + 0.5) / kGrid))
                    inside[static_cast<std::size_t>(r) * kColumns + c] = 1;
    }
    std::vector<int> coverage(kWidth * kHeight, 0);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            coverage[(r / kGrid) * kWidth + c / kGrid] +=
                inside[static_cast<std::size_t>(r) * kColumns + c];
    for (int& v : coverage)
        v = (v * 255 + kGrid * kGrid / 2) / (kGrid * kGrid);
    return coverage;
}

std::vector<PointF> trace(const std::string& kind) {
    std::vector<PointF> points;
    std::uint32_t state = 2463534242u;
    const auto noise = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state & 0xFFFF) / 32768.0f - 1.0f;
    };
    for (int i = 0; i < 64; ++i) {
        const float x = 10.0f + static_cast<float>(i) * 180.0f / 63.0f;
        float y = 50.0f;
        if (kind == "smooth") y += 35.0f * std::sin(static_cast<float>(i) * 0.2f);
        if (kind == "staircase")
            y += 11.0f * std::round(3.0f * std::sin(static_cast<float>(i) * 0.3f));
        if (kind == "noise") y += 40.0f * noise();
        points.push_back({x, y});
    }
    return points;
}

struct Case {
    const char* kind;
    float width;
    int limit; // the largest difference in levels
};

class AgainstSampledRegion : public ::testing::TestWithParam<Case> {};

TEST_P(AgainstSampledRegion, OpaqueCoverageMatchesTheRegionsArea) {
    const auto [kind, width, limit] = GetParam();
    const std::vector<PointF> points = trace(kind);
    StrokeCoverage stroker;
    const std::vector<int> levels = strokeLevels(stroker, points, width);
    const std::vector<int> expected = sampledCoverage(points, width);
    int largest = 0;
    double total = 0;
    int covered = 0;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const int difference = std::abs(levels[i] - expected[i]);
        largest = std::max(largest, difference);
        total += difference;
        if (expected[i] > 0) ++covered;
    }
    // The samples give the area to within a few levels. Where a corner is too sharp for its
    // segments' lengths, the two segments overlap as whole pieces, and a pixel that both their
    // edges cross counts their areas twice: the tips of the sharpest corners of a wide trace
    // of noise come out brighter by up to about 40 % there.
    EXPECT_LE(largest, limit) << kind << " " << width;
    EXPECT_LT(total / covered, 1.5) << kind << " " << width;
}

INSTANTIATE_TEST_SUITE_P(ScopeTraces, AgainstSampledRegion,
                         ::testing::Values(Case{"smooth", 1.35f, 6}, Case{"smooth", 4.2f, 6},
                                           Case{"staircase", 1.9f, 6}, Case{"staircase", 4.2f, 20},
                                           Case{"noise", 1.35f, 10}, Case{"noise", 1.9f, 72},
                                           Case{"noise", 4.2f, 112}));

TEST(StrokeCoverage, CellsAreEmptiedForTheNextStroke) {
    StrokeCoverage stroker;
    // A wide stroke from the corner the next one's cells start at.
    strokeLevels(stroker, {{0, 4}, {199, 4}, {0, 60}}, 12);
    const std::vector<PointF> line{{20, 10.5f}, {60, 10.5f}};
    const std::vector<int> levels = strokeLevels(stroker, line, 1);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(levels[y * kWidth + x], y == 10 && x >= 20 && x < 60 ? 255 : 0)
                << x << "," << y;
}

TEST(StrokeCoverage, TheMapScalesTheStrokeAndItsWidth) {
    // Half scale: a 4-unit stroke along y 40 becomes 2 pixels wide along y 20.
    const std::vector<PointF> points{{20, 40}, {300, 40}};
    StrokeCoverage stroker;
    const std::vector<int> levels = strokeLevels(stroker, points, 4, {0.5, 0, 0, 0.5, 0, 0});
    const auto at = [&](int x, int y) { return levels[y * kWidth + x]; };
    EXPECT_EQ(at(60, 19), 255);
    EXPECT_EQ(at(60, 20), 255);
    EXPECT_EQ(at(60, 18), 0);
    EXPECT_EQ(at(60, 21), 0);
    EXPECT_EQ(at(9, 20), 0);     // flat cap at x 10
    EXPECT_EQ(at(149, 20), 255); // on to x 150
    EXPECT_EQ(at(150, 20), 0);
}

TEST(StrokeCoverage, DegenerateInputCoversNothing) {
    StrokeCoverage stroker;
    const RectI all{0, 0, kWidth, kHeight};
    const std::vector<PointF> samePoint{{50, 50}, {50, 50}, {50, 50}};
    const std::vector<PointF> notFinite{{10, 10}, {NAN, 40}, {90, 10}};
    const std::vector<PointF> line{{10, 10}, {90, 10}};
    EXPECT_LE(stroker.cover({}, samePoint, 3, all).width(), 0);
    EXPECT_LE(stroker.cover({}, notFinite, 3, all).width(), 0);
    EXPECT_LE(stroker.cover({}, line, 0, all).width(), 0);
    EXPECT_LE(stroker.cover({}, line, NAN, all).width(), 0);
    EXPECT_LE(stroker.cover({}, line, 3, {100, 0, 200, 100}).width(), 0);
}

// Through the drawing service: polylines take this stroker on an image layer.
class StrokedPolyline : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(layer.create(kWidth, kHeight)); }
    Layer layer;
};

TEST_F(StrokedPolyline, ATranslucentTraceOverItselfIsBlendedOnce) {
    // Back and forth along the same line, three times: one filled outline, not three layers.
    const std::vector<PointF> points{{20, 50.5f}, {180, 50.5f}, {20, 50.6f}, {180, 50.7f}};
    {
        DrawContext dc(layer);
        dc.drawPolyline(points, Pen::solid(0x80FFFFFF, 6));
    }
    EXPECT_EQ(layer.pixel(100, 50) >> 24, 0x80u);
    EXPECT_EQ(layer.pixel(100, 40), 0u);
}

TEST_F(StrokedPolyline, DrawsOnlyInsideTheClipAndTheSameAsUnclipped) {
    const std::vector<PointF> points = trace("noise");
    Layer whole;
    ASSERT_TRUE(whole.create(kWidth, kHeight));
    {
        DrawContext dc(whole);
        dc.drawPolyline(points, Pen::solid(0xC0FFE0A0, 2));
    }
    const RectI clip{57, 23, 131, 71};
    {
        DrawContext dc(layer);
        dc.clipRect({57, 23, 74, 48});
        dc.drawPolyline(points, Pen::solid(0xC0FFE0A0, 2));
    }
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool inside =
                x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
            ASSERT_EQ(layer.pixel(x, y), inside ? whole.pixel(x, y) : 0u) << x << "," << y;
        }
    }
}

// Unclipped, or clipped to whole pixels, a solid pen is blended straight from the cells; a clip
// with fractional edges leaves it to the drawing service's own compositing through the mask.
// Inside that clip the two must give the same pixels, translucent and opaque pens alike, over
// an opaque and a translucent ground, with each pen over the traces before it.
TEST_F(StrokedPolyline, TheStraightBlendGivesTheMaskedPixels) {
    const std::vector<PointF> noise = trace("noise");
    const std::vector<PointF> staircase = trace("staircase");
    const std::array<Pen, 4> pens{Pen::solid(0x736EC4E8, 1.35f), Pen::solid(0x3AE2BC7A, 4.2f),
                                  Pen::solid(0xFFF6DAA2, 1.9f), Pen::solid(0x01FF80FF, 3.0f)};
    for (const Argb ground : {0xFF101820u, 0x80402010u}) {
        Layer straight;
        Layer masked;
        ASSERT_TRUE(straight.create(kWidth, kHeight));
        ASSERT_TRUE(masked.create(kWidth, kHeight));
        for (Layer* target : {&straight, &masked}) {
            DrawContext dc(*target);
            dc.clear(ground);
            if (target == &masked) dc.clipRect({0.5f, 0.5f, kWidth - 1.0f, kHeight - 1.0f});
            for (const Pen& pen : pens) {
                dc.drawPolyline(noise, pen);
                dc.drawPolyline(staircase, pen);
            }
        }
        for (int y = 1; y + 1 < kHeight; ++y)
            for (int x = 1; x + 1 < kWidth; ++x)
                ASSERT_EQ(straight.pixel(x, y), masked.pixel(x, y))
                    << x << "," << y << " over " << std::hex << ground;
    }
}

} // namespace
} // namespace tavren::gfx
