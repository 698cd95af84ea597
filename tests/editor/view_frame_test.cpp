// The rendered editor, read back pixel by pixel at the places where each part of the picture is
// drawn, at 100 and 80 percent zoom. No display is needed: frames are composed off-screen.
#include "editor/editor_layout.h"
#include "editor/palette.h"
#include "editor/panel_views.h"
#include "view_support.h"

#include <cmath>
#include <numbers>

namespace tavren::viewtest {
namespace {

// Wine's GDI+ fills paths without anti-aliasing and blends path gradients coarsely: a hairline
// between pixel rows can vanish and a small glow can leave its sampled pixel untouched. The
// Windows build's tests run under Wine, so it skips these two cases.
#ifdef _WIN32
constexpr bool kCoarseRaster = true;
#else
constexpr bool kCoarseRaster = false;
#endif

constexpr std::uint32_t kPanelTop = 0xFF0D111A;
constexpr std::uint32_t kPanelBottom = 0xFF090C13;
constexpr std::uint32_t kKnobTrack = 0xFF1E2838;

Rgb sectionPanelFill(float y) {
    return gradientAt(kPanelTop, kPanelBottom, 246.0f, 644.0f, y);
}
Rgb topPanelFill(float y) {
    return gradientAt(kPanelTop, kPanelBottom, 58.0f, 234.0f, y);
}
Rgb headerBand(float y) {
    return gradientAt(0xFF0D121C, 0xFF080B12, 0.0f, 48.0f, y);
}

// A point 5 units inside a button's left edge at its mid-height: clear of the label, which is
// centred, and of the rounded corners.
gfx::PointF insideLeftEdge(const layout::Rect& r) {
    return {static_cast<float>(r.left) + 5.0f, static_cast<float>(r.top + r.bottom) / 2.0f};
}

// The fill a gradient shows at the pixel whose top edge lies at y.
constexpr float kPixelCentre = 0.5f;

using Frame = EditorView;

TEST_P(Frame, SectionPanelsHaveTheirFillOutlineAndAccentBars) {
    render();
    // Inside panel 01 and panel 04, away from every control.
    EXPECT_LE(distance(at(240.0f, 450.0f), sectionPanelFill(450.5f)), 2) << at(240.0f, 450.0f);
    EXPECT_LE(distance(at(1112.0f, 440.0f), sectionPanelFill(440.5f)), 2);

    // The outline of panel 01's left edge is brighter than the window outside and the fill inside.
    int edgeBlue = 0;
    for (float x = 14.75f; x <= 17.25f; x += 0.5f)
        edgeBlue = std::max(edgeBlue, at(x, 450.0f).b);
    EXPECT_GE(edgeBlue, at(8.0f, 450.0f).b + 8);
    EXPECT_GE(edgeBlue, at(30.0f, 450.0f).b + 8);

    // Accent bars: amber for the PRE-DRIVE and LIVE DIVE panels, cyan for the others.
    struct Bar {
        float panelX;
        float panelY;
        std::uint32_t colour;
    };
    const Bar bars[] = {
        {16.0f, 58.0f, palette::cyanBase},    {760.0f, 58.0f, palette::amberBase},
        {16.0f, 246.0f, palette::amberBase},  {272.0f, 246.0f, palette::cyanBase},
        {542.0f, 246.0f, palette::amberBase}, {870.0f, 246.0f, palette::cyanBase},
    };
    for (const Bar& bar : bars) {
        const Rgb seen = at(bar.panelX + 12.5f, bar.panelY + 16.0f);
        EXPECT_LE(distance(seen, rgbOf(bar.colour)), 3)
            << "panel at " << bar.panelX << ", " << bar.panelY << ": " << seen;
    }
}

TEST_P(Frame, ScopeZeroLineSitsAtY141InTheBackground) {
    if (kCoarseRaster && GetParam() != 1.0f) GTEST_SKIP() << "hairline between rows under Wine";
    // The design puts the zero line at y 141; the traces are placed from the same constant.
    EXPECT_EQ(kScopeZeroY, 141.0f);
    render();
    const int onLine = std::max(at(background, 400.0f, 140.5f).b, at(background, 400.0f, 141.2f).b);
    EXPECT_GE(onLine, at(background, 400.0f, 130.0f).b + 8);
    EXPECT_GE(onLine, at(background, 400.0f, 152.0f).b + 8);
    // Away from the grid the box has the inset fill.
    EXPECT_LE(distance(at(background, 400.0f, 130.0f), rgbOf(palette::insetFill)), 2);
}

TEST_P(Frame, ScopeTracesRideAtZeroMinusValueTimes44) {
    EXPECT_EQ(kScopeZeroY, 141.0f);
    EXPECT_EQ(kScopeGain, 44.0f);
    AnalysisFeed& feed = instance->engine().analysis;
    render(); // all rings zero: both traces on the zero line, the amber one on top
    EXPECT_LE(nearest(400.0f, 141.0f, rgbOf(palette::amberBright)), 40);

    for (auto& v : feed.scopePost)
        v.store(0.5f);
    for (auto& v : feed.scopePre)
        v.store(-0.5f);
    render();
    EXPECT_LE(nearest(400.0f, 119.0f, rgbOf(palette::amberBright)), 40);
    EXPECT_GE(nearest(400.0f, 141.0f, rgbOf(palette::amberBright)), 100);
    const Rgb thinCyan = over(rgbOf(palette::insetFill), 0x736EC4E8);
    EXPECT_LE(nearest(400.0f, 163.0f, thinCyan), 40);

    // Out-of-range values are held just inside the box.
    for (auto& v : feed.scopePost)
        v.store(3.0f);
    render();
    EXPECT_LE(nearest(400.0f, 92.6f, rgbOf(palette::amberBright)), 40);
}

// A point on the knob's track circle (radius - 1.5) at an angle, clockwise from the right.
gfx::PointF onTrack(const layout::KnobSpec& knob, float degrees) {
    const float a = degrees * std::numbers::pi_v<float> / 180.0f;
    const float r = knob.radius - 1.5f;
    return {knob.x + r * std::cos(a), knob.y + r * std::sin(a)};
}

TEST_P(Frame, KnobValueArcsCoverTheirAnglesIncludingTheCentredDeadBand) {
    constexpr int kDrive = 1;   // amber, from the start of the scale
    constexpr int kPreTone = 2; // cyan, centred
    struct Case {
        int row;
        float value;
        float degrees;
        bool arc; // true: the value arc is there; false: the bare track
    };
    const Case cases[] = {
        {kPreTone, 0.5f, 270.0f, false},
        {kPreTone, 0.5f + 0.9f / 270.0f, 270.5f, false}, // within one degree: no arc
        {kPreTone, 0.5f + 20.0f / 270.0f, 282.0f, true}, // a short arc right of the top
        {kPreTone, 0.5f + 20.0f / 270.0f, 258.0f, false},
        {kPreTone, 0.5f - 20.0f / 270.0f, 258.0f, true}, // and left of it
        {kPreTone, 0.5f - 20.0f / 270.0f, 282.0f, false},
        {kPreTone, 1.0f, 30.0f, true},
        {kPreTone, 0.0f, 150.0f, true},
        {kPreTone, 0.0f, 300.0f, false},
        {kDrive, 0.0f, 145.0f, false},
        {kDrive, 0.5f, 200.0f, true},
        {kDrive, 0.5f, 290.0f, false},
        {kDrive, 1.0f, 30.0f, true},
        {kDrive, 1.7f, 30.0f, true},    // clamped to the end of the scale
        {kDrive, -0.5f, 200.0f, false}, // clamped to its start
    };
    for (const Case& c : cases) {
        const layout::KnobSpec& knob = layout::knobTable[static_cast<std::size_t>(c.row)];
        setParam(knob.param, c.value);
        render();
        const gfx::PointF p = onTrack(knob, c.degrees);
        const Rgb accent = rgbOf(knob.amber ? palette::amberBase : palette::cyanBase);
        SCOPED_TRACE(::testing::Message() << knob.label << " at " << c.value << ", " << c.degrees
                                          << " degrees: " << at(p.x, p.y));
        if (c.arc) {
            EXPECT_LE(nearest(p.x, p.y, accent), 30);
        } else {
            EXPECT_GE(nearest(p.x, p.y, accent), 90);
            EXPECT_LE(nearest(p.x, p.y, rgbOf(kKnobTrack)), 12);
        }
    }
}

TEST_P(Frame, SelectedModeButtonIsTheOnlyOneInAccentColours) {
    setParam(DrvMode, 1.0f / 3.0f); // FOLD
    setParam(CrsMode, 0.0f);        // LINEAR
    render();
    const auto& drive = layout::driveModeSelector.rects;
    const auto& crush = layout::crushModeSelector.rects;
    const auto shown = [this](const layout::Rect& button) {
        const gfx::PointF p = insideLeftEdge(button);
        return at(p.x, p.y);
    };
    const float fillY = insideLeftEdge(drive[0]).y + kPixelCentre;
    const Rgb selectedAmber = over(sectionPanelFill(fillY), 0x2AE2BC7A);
    const Rgb selectedCyan = over(sectionPanelFill(fillY), 0x2A6EC4E8);
    const Rgb idle = rgbOf(0xFF0E131D);
    EXPECT_LE(distance(shown(drive[1]), selectedAmber), 3) << shown(drive[1]);
    EXPECT_LE(distance(shown(drive[0]), idle), 2) << shown(drive[0]);
    EXPECT_LE(distance(shown(drive[2]), idle), 2);
    EXPECT_LE(distance(shown(crush[0]), selectedCyan), 3) << shown(crush[0]);
    EXPECT_LE(distance(shown(crush[1]), idle), 2);

    setParam(DrvMode, 1.0f); // RECT
    render();
    EXPECT_LE(distance(shown(drive[1]), idle), 2);
    EXPECT_LE(distance(shown(drive[3]), selectedAmber), 3);
}

TEST_P(Frame, BypassDimsTheGreenLampAndDeselectsActive) {
    const layout::HeaderLamp& green = layout::headerLamps[layout::lampBypass];
    const layout::HeaderLamp& amber = layout::headerLamps[layout::lampZoom];
    const float lampY = layout::kLampCentreY;
    const gfx::PointF active = insideLeftEdge(layout::bypassRect);
    const Rgb band = headerBand(active.y + kPixelCentre);
    // The lamps' colours are the design's; the table must still hold them.
    EXPECT_EQ(green.colour, 0xFF34D399u);
    EXPECT_EQ(amber.colour, 0xFFF5B848u);

    setParam(Bypass, 0.0f);
    render();
    EXPECT_LE(distance(at(green.centreX, lampY), rgbOf(green.colour)), 3)
        << at(green.centreX, lampY);
    EXPECT_LE(distance(at(amber.centreX, lampY), rgbOf(amber.colour)), 3);
    EXPECT_LE(distance(at(active.x, active.y), over(band, 0x2A6EC4E8)), 3);

    setParam(Bypass, 1.0f);
    render();
    EXPECT_LE(distance(at(green.centreX, lampY), over(band, 0x6434D399)), 3)
        << at(green.centreX, lampY);
    EXPECT_LE(distance(at(amber.centreX, lampY), rgbOf(amber.colour)), 3); // zoom stays lit
    EXPECT_LE(distance(at(active.x, active.y), rgbOf(0xFF0E131D)), 2);
}

TEST_P(Frame, HoveredLampGlows) {
    if (kCoarseRaster && GetParam() == 1.0f) GTEST_SKIP() << "small path gradient under Wine";
    // Just above the lamp's body, where only the hover glow reaches.
    const gfx::PointF aboveRed{layout::headerLamps[layout::lampHide].centreX,
                               layout::kLampCentreY - 7.5f};
    render();
    const Rgb plain = at(aboveRed.x, aboveRed.y);
    state.hoverHeaderButton = layout::lampHide;
    render();
    const Rgb glowing = at(aboveRed.x, aboveRed.y);
    EXPECT_GE(glowing.r, plain.r + 20) << plain << " vs " << glowing;
}

TEST_P(Frame, MeterBarsAreTheirPeakTimesTheTrack) {
    struct Case {
        float left;
        float right;
        float width; // expected bar length in layout units; 0: no bar
    };
    const Case cases[] = {{0.5f, 0.2f, 88.0f},
                          {0.1f, 0.75f, 132.0f},
                          {1.5f, 0.0f, 176.0f},
                          {0.004f, 0.0f, 0.0f},
                          {-2.0f, 0.0f, 0.0f}};
    AnalysisFeed& feed = instance->engine().analysis;
    const Rgb track = rgbOf(palette::barTrack);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.left << " / " << c.right);
        feed.peakInL.store(c.left);
        feed.peakInR.store(c.right);
        feed.peakOutL.store(c.right);
        feed.peakOutR.store(c.left);
        render();
        for (const float y : {587.5f, 608.5f}) {
            const Rgb bar = rgbOf(y < 600.0f ? palette::cyanBase : palette::amberBase);
            if (c.width > 0.0f) {
                EXPECT_LE(distance(at(922.0f + c.width - 2.5f, y), bar), 3)
                    << at(922.0f + c.width - 2.5f, y);
            } else {
                EXPECT_LE(distance(at(924.5f, y), track), 2) << at(924.5f, y);
            }
            if (c.width < 170.0f) {
                EXPECT_LE(distance(at(922.0f + c.width + 2.5f, y), track), 2)
                    << at(922.0f + c.width + 2.5f, y);
            }
        }
    }
}

TEST_P(Frame, DepthBarFollowsTheDiveDepth) {
    instance->engine().analysis.diveDepthShown.store(0.5f);
    render();
    EXPECT_LE(distance(at(670.0f + 81.0f - 2.5f, 611.5f), rgbOf(palette::amberBright)), 3);
    EXPECT_LE(distance(at(670.0f + 81.0f + 2.5f, 611.5f), rgbOf(palette::barTrack)), 2);
}

TEST_P(Frame, DivePadLightsAboveTwoPercentAndTheBallRidesTheCurve) {
    setParam(DiveCrv, 0.0f); // exponent 0.45
    AnalysisFeed& feed = instance->engine().analysis;
    const layout::Rect& pad = layout::diveRect;
    // Inside the pad near its left edge, clear of the curve and its texts.
    const gfx::PointF padFill{static_cast<float>(pad.left) + 8.0f,
                              static_cast<float>(pad.top) + 58.0f};
    const Rgb unlit = rgbOf(0xFF0B0F18);
    const Rgb lit = over(topPanelFill(padFill.y + kPixelCentre), 0x55E2BC7A);
    const Rgb ball = rgbOf(palette::amberBright);
    // The curve runs 18 units in from either side and drops 44 from 24 below the pad's top.
    const auto ballAt = [&pad](float depth) {
        return gfx::PointF{static_cast<float>(pad.left) + 18.0f +
                               depth * static_cast<float>(pad.width() - 36),
                           static_cast<float>(pad.top) + 24.0f + 44.0f * std::pow(depth, 0.45f)};
    };

    feed.diveDepthShown.store(0.015f); // the ball, but an unlit pad
    render();
    EXPECT_LE(distance(at(padFill.x, padFill.y), unlit), 2) << at(padFill.x, padFill.y);
    EXPECT_LE(nearest(ballAt(0.015f).x, ballAt(0.015f).y, ball), 10);

    feed.diveDepthShown.store(0.03f);
    render();
    EXPECT_LE(distance(at(padFill.x, padFill.y), lit), 3) << at(padFill.x, padFill.y);

    feed.diveDepthShown.store(0.009f); // no ball on the curve's middle
    render();
    EXPECT_GE(nearest(ballAt(0.5f).x, ballAt(0.5f).y, ball), 60);

    state.diveHeld = true; // holding the pad lights it without a dive
    feed.diveDepthShown.store(0.0f);
    render();
    EXPECT_LE(distance(at(padFill.x, padFill.y), lit), 3);
}

TEST_P(Frame, ShieldOverlayCoversTheMiddleWhileTripped) {
    // Inside the RESET ENGINE button, left of its label.
    const gfx::PointF button{layout::kResetButtonX + 5.0f,
                             layout::kResetButtonY + layout::kResetButtonHeight / 2.0f};
    render();
    const Rgb beneath = at(385.0f, 372.0f);
    const Rgb beneathButton = at(button.x, button.y);
    instance->tripShield();
    render();
    EXPECT_LE(distance(at(385.0f, 372.0f), over(beneath, 0xEB1C0C0E)), 3) << at(385.0f, 372.0f);
    EXPECT_LE(distance(at(button.x, button.y), over(over(beneathButton, 0xEB1C0C0E), 0x2AE2BC7A)),
              3)
        << at(button.x, button.y);
    // The red outline on the box's left edge.
    const Rgb edge = brightest(370.0f, 336.0f);
    EXPECT_GE(edge.r, 120) << edge;
    EXPECT_GE(edge.r, edge.b + 50) << edge;

    instance->resetEngine();
    render();
    EXPECT_EQ(distance(at(385.0f, 372.0f), beneath), 0);
}

TEST_P(Frame, ValueEntryBoxShowsAboveTheArmedKnobOnlyWithText) {
    constexpr int kDrive = 1;
    const layout::KnobSpec& knob = layout::knobTable[kDrive];
    ASSERT_EQ(knob.param, Drive);
    // The box is 88 wide, centred over the knob, its top 30 above the knob's body.
    const float boxLeft = knob.x - 44.0f;
    const float boxTop = knob.y - knob.radius - 30.0f;
    const gfx::PointF inBox{boxLeft + 4.0f, boxTop + 3.0f};
    ValueEntry& entry = state.valueEntry;
    entry.arm(Drive);
    render(); // armed, no text: no box
    EXPECT_LE(distance(at(inBox.x, inBox.y), sectionPanelFill(inBox.y + kPixelCentre)), 2)
        << at(inBox.x, inBox.y);

    entry.text = "-12.5";
    render();
    EXPECT_LE(
        distance(at(inBox.x, inBox.y), over(sectionPanelFill(inBox.y + kPixelCentre), 0xF2080D16)),
        3)
        << at(inBox.x, inBox.y);
    // The amber outline on the box's left edge.
    const Rgb edge = brightest(boxLeft, boxTop + 11.0f);
    EXPECT_GE(edge.r, 120) << edge;
    EXPECT_GE(edge.g, 100) << edge;
    EXPECT_GE(edge.r, edge.b + 30) << edge;
}

TEST_P(Frame, BackgroundIsDrawnOncePerSize) {
    render();
    // Paint over the cached background: the next frame drawn whole shows the mark, proving it
    // was copied rather than drawn again.
    background.clear(0xFF123456);
    picture.whole = false;
    render();
    EXPECT_LE(distance(at(240.0f, 450.0f), rgbOf(0xFF123456)), 1);
}

INSTANTIATE_TEST_SUITE_P(Zoom, Frame, ::testing::Values(1.0f, 0.8f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return info.param == 1.0f ? std::string("Full")
                                                       : std::string("Zoomed");
                         });

} // namespace
} // namespace tavren::viewtest
