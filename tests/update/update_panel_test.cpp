// The update panel and badge without a window: the scale for work areas and DPIs, the hit
// regions and what presses and keys choose, the badge per state, and pictures of the panel
// drawn into an off-screen layer at two scales, probed where the drawing is flat.
#include "platform/gfx.h"
#include "update/update_badge.h"
#include "update/update_badge_click.h"
#include "update/update_panel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace gfx = tavren::gfx;
using namespace TavrenUpdateShield;

// Each row gives a work area, a requested scale and the DPIs on offer, then the scale that must
// come out. Together the rows show two limits, of which the smaller wins: a cap from the DPI or
// the request, and a fit that keeps the panel inside the work area. For 1024 x 728 at 192 DPI the
// cap is 192 / 96 = 2.0 and the fit 1024 * 0.94 / 500 = 1.925, so the fit decides.
TEST(UpdatePanel, ScaleForWorkAreasAndDisplays) {
    struct Case {
        int width, height;
        float requested;
        // A value counts from 72 to 480, both ends included: {40, 600, 144} gives 144 / 96 = 1.5,
        // while {71, 481} leaves the default of 96.
        std::vector<int> dpis; // in the order the system offers them
        float scale;
    };
    // A cap taken from a DPI goes to the nearest 0.05, but a fit below it is used unrounded. An
    // area smaller than the minimum, even 0 x -5, counts as 640 x 480, so at 192 DPI the fit is
    // 640 * 0.94 / 500 = 1.2032. The result is held between 0.65 and 2.25.
    const Case cases[] = {
        {1920, 1040, 0, {96}, 1.15f}, // the cap is raised to 1.15 on wide areas
        {1920, 1040, 0, {144}, 1.5f}, // the fit (2.25 after its clamp) is above the cap
        {1024, 728, 0, {96}, 1.0f},
        {1024, 728, 0, {192}, 1024 * 0.94f / 500},
        {1024, 728, 0, {}, 1.0f},                  // no DPI at all: 96
        {1024, 728, 0, {40, 600, 144}, 1.5f},      // out-of-range values passed over
        {1024, 728, 0, {71, 481}, 1.0f},           // nothing in range: 96
        {1024, 728, 0, {72}, 1.0f},                // the cap is at least 1
        {1024, 728, 0, {480}, 1024 * 0.94f / 500}, // 5.0 capped by the fit
        {320, 200, 0, {96}, 1.0f},                 // below the minimum area: 640 x 480
        {320, 200, 0, {192}, 640 * 0.94f / 500},
        {0, -5, 0, {192}, 640 * 0.94f / 500},
        {1024, 728, 0, {110}, 1.15f},                  // 1.1458 rounds to 1.15
        {1024, 728, 0, {106}, 1.1f},                   // 1.1042 rounds to 1.10
        {1024, 728, 1.3f, {192}, 1.3f},                // a requested scale is the cap
        {1024, 728, 0.3f, {192}, 0.65f},               // and the result is clamped
        {1024, 728, 0.01f, {192}, 1024 * 0.94f / 500}, // 0.01 is no request
        {4000, 3000, 0, {480}, 2.25f},
    };
    for (const Case& c : cases) {
        // front() needs a non-empty list, so a row without DPIs is traced as 0.
        SCOPED_TRACE(testing::Message()
                     << c.width << " x " << c.height << " requested " << c.requested
                     << " first dpi " << (c.dpis.empty() ? 0 : c.dpis.front()));
        // The tolerance absorbs float rounding in fits such as 640 * 0.94 / 500.
        EXPECT_NEAR(panelScaleFor(c.width, c.height, c.requested, c.dpis), c.scale, 1e-4f);
    }
    // The pixel size is the design size of 500 x 326 times the scale. At 1.15 the height is 374.9
    // and must come out as 375, so truncation would lose a row.
    EXPECT_EQ(panelPixelWidth(1.0f), 500);
    EXPECT_EQ(panelPixelHeight(1.0f), 326);
    EXPECT_EQ(panelPixelWidth(1.15f), 575);
    EXPECT_EQ(panelPixelHeight(1.15f), 375);
    EXPECT_EQ(panelPixelWidth(1.5f), 750);
    EXPECT_EQ(panelPixelHeight(1.5f), 489);
}

TEST(UpdatePanel, HitRegionsIncludeTheirBoundsAndLeaveGapsBetweenButtons) {
    struct Case {
        int x, y, hover;
    };
    // Coordinates are design points, so one table serves whatever the scale. The close box spans x
    // 462 to 490 and y 10 to 34. The three buttons share y 270 to 306 and span x 20 to 232, 244 to
    // 380 and 392 to 480. Rows one point outside an edge catch an off-by-one, and the gaps between
    // buttons hit nothing.
    const Case cases[] = {
        {462, 10, hoverCloseBox}, {490, 34, hoverCloseBox},     {461, 20, hoverNothing},
        {491, 20, hoverNothing},  {470, 9, hoverNothing},       {470, 35, hoverNothing},
        {20, 270, hoverPrimary},  {232, 306, hoverPrimary},     {19, 288, hoverNothing},
        {233, 288, hoverNothing}, {238, 288, hoverNothing},     {243, 288, hoverNothing},
        {244, 270, hoverPortal},  {380, 306, hoverPortal},      {381, 288, hoverNothing},
        {391, 288, hoverNothing}, {392, 270, hoverCloseButton}, {480, 306, hoverCloseButton},
        {481, 288, hoverNothing}, {100, 269, hoverNothing},     {100, 307, hoverNothing},
        {250, 20, hoverNothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(panelHitTest(c.x, c.y), c.hover);
    }
    // Pixels become design points by division and truncation.
    EXPECT_EQ(panelDesignCoordinate(273, 1.15f), 237);
    EXPECT_EQ(panelDesignCoordinate(274, 1.15f), 238);
    // Pixel 349 is 232.67 design points. Truncated to 232 it is still the last column of the
    // primary button; rounded to 233 it would fall into the gap.
    EXPECT_EQ(panelDesignCoordinate(349, 1.5f), 232);
}

// Both handlers report in two ways: the returned action tells the caller what to do, and the
// panel's result and done keep the choice. Closing without a choice leaves the same result as a
// press that missed, so done is what tells the two apart.
TEST(UpdatePanel, PressesAndKeysChoose) {
    struct Press {
        int x, y;
        PanelAction action;
        int result;
    };
    // The close box lies at the height of the header band, y 0 to 43, so it has to take precedence
    // over a drag: (476, 22) closes. The rows at y 43 and y 44 mark the band's last row and the
    // first one below it.
    const Press presses[] = {
        {476, 22, PanelAction::closed, choiceNothing}, // close box
        {100, 288, PanelAction::closed, choiceRunUpdater},
        {300, 288, PanelAction::closed, choiceOpenPortal},
        {430, 288, PanelAction::closed, choiceNothing},  // close button
        {238, 288, PanelAction::nothing, choiceNothing}, // between two buttons
        {100, 0, PanelAction::drag, choiceNothing},      // the header band
        {455, 43, PanelAction::drag, choiceNothing},
        {100, 44, PanelAction::nothing, choiceNothing}, // below the band
        {250, 200, PanelAction::nothing, choiceNothing},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(testing::Message() << "press at (" << p.x << ", " << p.y << ")");
        // A new panel for each press, because a closing press leaves result and done set.
        UpdatePanelState panel;
        EXPECT_EQ(panelLeftDown(panel, p.x, p.y), p.action);
        EXPECT_EQ(panel.result, p.result);
        EXPECT_EQ(panel.done, p.action == PanelAction::closed);
    }
    struct Key {
        int code;
        PanelAction action;
        int result;
    };
    // Enter makes the same choice as a press on the primary button, Escape the same as the close
    // box. Space and a letter must leave the panel open.
    const Key keys[] = {{0x0D, PanelAction::closed, choiceRunUpdater},
                        {0x1B, PanelAction::closed, choiceNothing},
                        {0x20, PanelAction::nothing, choiceNothing},
                        {'N', PanelAction::nothing, choiceNothing}};
    for (const Key& k : keys) {
        SCOPED_TRACE(testing::Message() << "key " << k.code);
        UpdatePanelState panel;
        EXPECT_EQ(panelKeyDown(panel, k.code), k.action);
        EXPECT_EQ(panel.result, k.result);
        EXPECT_EQ(panel.done, k.action == PanelAction::closed);
    }
    // One panel is kept through these moves, since the return value says whether the hover changed
    // since the last position: true on entering the primary button, false within it, true on
    // leaving for the gap at x 238.
    UpdatePanelState panel;
    EXPECT_TRUE(panelPointerMove(panel, 100, 288));
    EXPECT_EQ(panel.hover, hoverPrimary);
    EXPECT_FALSE(panelPointerMove(panel, 101, 289)) << "the same button: no repaint";
    EXPECT_TRUE(panelPointerMove(panel, 238, 288));
    EXPECT_EQ(panel.hover, hoverNothing);
}

TEST(UpdateBadge, LooksPerState) {
    struct Case {
        UpdateState state;
        std::string version;
        bool hovered;
        UpdateBadgeLook look;
    };
    // An available update ignores the version. An up-to-date badge shows v and the version, or
    // v1.0.0 when it is empty; idle and failed checks share one look and fall back to UPDATE.
    // Hovering changes just the fill in the first two states, but also the border and text colours
    // in the other two.
    const Case cases[] = {
        {UpdateState::UpdateAvailable,
         "1.0.0",
         false,
         {"UPDATE AVAIL", 0xFFEAB308, 0xFFEAB308, 0xFF1C140A, 0xFFFAD660, 1.4f}},
        {UpdateState::UpdateAvailable,
         "",
         true,
         {"UPDATE AVAIL", 0xFFEAB308, 0xFFEAB308, 0xFF2A1E0E, 0xFFFAD660, 1.4f}},
        {UpdateState::UpToDate,
         "1.2.3",
         false,
         {"v1.2.3", 0xFF2DB987, 0xFF2DB987, 0xFF0B1412, 0xFFB4E4CE, 1.0f}},
        {UpdateState::UpToDate,
         "",
         true,
         {"v1.0.0", 0xFF2DB987, 0xFF2DB987, 0xFF101E1A, 0xFFB4E4CE, 1.0f}},
        {UpdateState::Idle,
         "1.0.0",
         false,
         {"v1.0.0", 0xFF6EC3E4, 0xFF242E3E, 0xFF0D1118, 0xFFC4D0E0, 1.0f}},
        {UpdateState::Idle,
         "",
         true,
         {"UPDATE", 0xFF6EC3E4, 0xFF44C6F8, 0xFF161D28, 0xFFECF0F5, 1.0f}},
        {UpdateState::CheckFailed,
         "2.0.1",
         true,
         {"v2.0.1", 0xFF6EC3E4, 0xFF44C6F8, 0xFF161D28, 0xFFECF0F5, 1.0f}},
        {UpdateState::CheckFailed,
         "",
         false,
         {"UPDATE", 0xFF6EC3E4, 0xFF242E3E, 0xFF0D1118, 0xFFC4D0E0, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << static_cast<int>(c.state) << " version '"
                                        << c.version << "' hovered " << c.hovered);
        // Each field is compared on its own, so a failure names the one that differs.
        const UpdateBadgeLook look = updateBadgeLook(c.state, c.version, c.hovered);
        EXPECT_EQ(look.label, c.look.label);
        EXPECT_EQ(look.dot, c.look.dot);
        EXPECT_EQ(look.border, c.look.border);
        EXPECT_EQ(look.fill, c.look.fill);
        EXPECT_EQ(look.text, c.look.text);
        EXPECT_FLOAT_EQ(look.borderWidth, c.look.borderWidth);
    }
}

TEST(UpdateBadge, ANarrowBadgeHasNoDot) {
    const TavrenUpdateClient client; // Idle: the light-blue dot
    struct Case {
        float width;
        bool dot;
    };
    // The dot goes between widths 56 and 55. It is found by its exact colour, which differs from
    // the label, border and fill colours of an idle badge, so counting pixels of that value tells
    // whether it was drawn.
    for (const Case c : {Case{72, true}, Case{56, true}, Case{55, false}}) {
        SCOPED_TRACE(c.width);
        gfx::Layer layer;
        // Large enough to hold the widest badge, 72 x 26, whole.
        ASSERT_TRUE(layer.create(80, 30));
        gfx::DrawContext dc(layer);
        drawUpdateBadge(dc, 0, 0, c.width, 26, client, false);
        int dotPixels = 0;
        for (int y = 0; y < layer.height(); ++y)
            for (int x = 0; x < layer.width(); ++x)
                dotPixels += layer.pixel(x, y) == 0xFF6EC3E4u;
        EXPECT_EQ(dotPixels > 0, c.dot);
        // The dot's centre: (7 + 2.5, (26 - 5) / 2 + 2.5).
        if (c.dot) {
            // The centre is (9.5, 13), so this pixel lies well within the radius of 2.5 and has
            // the pure colour, not a blended edge.
            EXPECT_EQ(layer.pixel(9, 12), 0xFF6EC3E4u);
        }
    }
}

// The panel drawn at a scale, and its pixel at a design point.
struct PanelPicture {
    gfx::Layer layer;
    float scale;
    PanelPicture(const UpdatePanelState& panel, float s) : scale(s) {
        // The layer size and the context's scale must come from the same factor: at 1.5 the layer
        // is 750 x 489 and the design point (500, 326) lands on its far corner.
        layer.create(panelPixelWidth(s), panelPixelHeight(s));
        gfx::DrawContext dc(layer);
        // Set before the drawing call, which works in design points throughout.
        dc.scale(s, s);
        drawUpdatePanel(dc, panel);
    }
    // Truncates to a pixel: at 1.5 the point (23, 303) is pixel (34, 454).
    std::uint32_t at(float x, float y) const {
        return layer.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
    }
    // Whether two pictures are the same inside a design rectangle.
    bool sameAs(const PanelPicture& other, gfx::RectF area) const {
        // Both pictures must be drawn at the same scale, as one set of pixel positions is used for
        // both. The right and bottom edges are left out: kPrimaryLabel at 1.5 covers x 60 to 317
        // and y 420 to 443. A single differing pixel gives false.
        for (int y = static_cast<int>(area.y * scale);
             y < static_cast<int>((area.y + area.height) * scale); ++y)
            for (int x = static_cast<int>(area.x * scale);
                 x < static_cast<int>((area.x + area.width) * scale); ++x)
                if (layer.pixel(x, y) != other.layer.pixel(x, y)) return false;
        return true;
    }
};

// The installed and latest values differ, so a card showing the wrong pair changes the picture.
UpdatePanelState samplePanel(UpdateState state) {
    UpdatePanelState panel;
    panel.productName = "TavrenGrind";
    panel.installedVersion = "1.0.0";
    panel.installedBuild = 20261125;
    panel.latestVersion = "1.1.0";
    panel.latestBuild = 20261201;
    panel.releaseNotes = "Faster dive.";
    panel.state = state;
    return panel;
}

// Areas for sameAs, in design points, each around one text so that changes elsewhere do not
// disturb the comparison. The primary label's area lies inside that button, and the status line's
// starts at y 56, below the header band.
constexpr gfx::RectF kManifestValue{266, 110, 204, 20};
constexpr gfx::RectF kNotes{30, 156, 440, 92};
constexpr gfx::RectF kPrimaryLabel{40, 280, 172, 16};
constexpr gfx::RectF kStatusLine{20, 56, 460, 24};

// The parameter is the drawing scale.
class PanelPictures : public testing::TestWithParam<float> {};

TEST_P(PanelPictures, FlatAreasStatusAndHover) {
    const float scale = GetParam();
    struct Case {
        UpdateState state;
        std::uint32_t status;
    };
    // An available update alone is amber. Idle and CheckFailed take the green of UpToDate here,
    // unlike on the badge, where both have a light-blue dot.
    const Case cases[] = {{UpdateState::UpdateAvailable, 0xFFEAB308},
                          {UpdateState::UpToDate, 0xFF2DB987},
                          {UpdateState::Idle, 0xFF2DB987},
                          {UpdateState::CheckFailed, 0xFF2DB987}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << static_cast<int>(c.state));
        const PanelPicture picture(samplePanel(c.state), scale);
        // The probes sit where the fill is flat, clear of text and borders. (23, 303), for
        // example, is 3 points in from the left and bottom edges of the primary button. A layout
        // change can move something onto a probe and fail it even when the colours are right.
        EXPECT_EQ(picture.at(23, 22), c.status) << "status dot";
        EXPECT_EQ(picture.at(10, 300), 0xFF080A0Fu) << "background";
        EXPECT_EQ(picture.at(480, 40), 0xFF10141Bu) << "header band";
        EXPECT_EQ(picture.at(466, 13), 0xFF161B24u) << "close box";
        EXPECT_EQ(picture.at(238, 120), 0xFF0D1118u) << "installed card";
        EXPECT_EQ(picture.at(474, 253), 0xFF06080Cu) << "notes box";
        EXPECT_EQ(picture.at(23, 303), 0xFF102C24u) << "primary button";
        EXPECT_EQ(picture.at(247, 303), 0xFF12171Fu) << "portal button";
        EXPECT_EQ(picture.at(395, 303), 0xFF12171Fu) << "close button";
    }
    struct Hover {
        int hover;
        float x, y;
        std::uint32_t fill;
    };
    const Hover hovers[] = {{hoverCloseBox, 466, 13, 0xFF3C191E},
                            {hoverPrimary, 23, 303, 0xFF163E34},
                            {hoverPortal, 247, 303, 0xFF1C2430},
                            {hoverCloseButton, 395, 303, 0xFF1C2430}};
    for (const Hover& h : hovers) {
        SCOPED_TRACE(testing::Message() << "hover " << h.hover);
        UpdatePanelState panel = samplePanel(UpdateState::UpToDate);
        // Set directly, with no pointer involved: the drawing takes the highlight from this field.
        // The primary button, for instance, goes from 0xFF102C24 to 0xFF163E34.
        panel.hover = h.hover;
        EXPECT_EQ(PanelPicture(panel, scale).at(h.x, h.y), h.fill);
    }
}

TEST_P(PanelPictures, TextsFollowTheStateAndTheManifest) {
    const float scale = GetParam();
    const PanelPicture available(samplePanel(UpdateState::UpdateAvailable), scale);
    const PanelPicture upToDate(samplePanel(UpdateState::UpToDate), scale);
    const PanelPicture idle(samplePanel(UpdateState::Idle), scale);
    const PanelPicture failed(samplePanel(UpdateState::CheckFailed), scale);
    // The strings after << are printed on failure, not checked. The comparisons show that two
    // texts agree or differ, not what they say.
    EXPECT_FALSE(available.sameAs(upToDate, kPrimaryLabel)) << "SYNC & UPDATE ALL 15";
    EXPECT_TRUE(idle.sameAs(upToDate, kPrimaryLabel)) << "VERIFY ALL 15 PLUGINS";
    EXPECT_FALSE(available.sameAs(upToDate, kStatusLine)) << "New Update Ready in amber";
    EXPECT_TRUE(idle.sameAs(upToDate, kStatusLine)) << "Up to Date in green";
    EXPECT_TRUE(failed.sameAs(upToDate, kStatusLine));

    // With no manifest values the card repeats the installed ones.
    UpdatePanelState empty = samplePanel(UpdateState::UpToDate);
    empty.latestVersion.clear();
    empty.latestBuild = 0;
    UpdatePanelState repeated = samplePanel(UpdateState::UpToDate);
    repeated.latestVersion = repeated.installedVersion;
    repeated.latestBuild = repeated.installedBuild;
    EXPECT_TRUE(PanelPicture(empty, scale).sameAs(PanelPicture(repeated, scale), kManifestValue));
    // Guards the match above: other values do change this area, so the two pictures are not equal
    // merely because nothing is drawn there.
    EXPECT_FALSE(upToDate.sameAs(PanelPicture(repeated, scale), kManifestValue));

    // The fixed text stands in for missing notes only.
    UpdatePanelState noNotes = samplePanel(UpdateState::UpToDate);
    noNotes.releaseNotes.clear();
    // Copied from noNotes, so the notes are the one difference between the two.
    UpdatePanelState fixedAsNotes = noNotes;
    fixedAsNotes.releaseNotes =
        "Your installed binary matches the latest release manifest. Launch TavrenUpdater.exe "
        "anytime to verify and synchronize all 15 Tavren Audio Suite plugins.";
    EXPECT_TRUE(PanelPicture(noNotes, scale).sameAs(PanelPicture(fixedAsNotes, scale), kNotes));
    // Shows that given notes replace the fixed text.
    EXPECT_FALSE(PanelPicture(noNotes, scale).sameAs(upToDate, kNotes));
}

// The suite runs at 500 x 326 and at 750 x 489 pixels.
INSTANTIATE_TEST_SUITE_P(AtScales, PanelPictures, testing::Values(1.0f, 1.5f));

} // namespace

namespace {

TEST(UpdateFallback, TheMessageBoxOffersTheSameThreeChoices) {
    // Compared whole, because the words in brackets tell the user which answer makes which choice
    // and so must agree with the mapping below.
    EXPECT_EQ(TavrenUpdateShield::fallbackMessageText("TavrenGrind", "1.0.0"),
              "TAVREN AUDIO SUITE // UPDATE CONTROL\n"
              "\n"
              "TavrenGrind v1.0.0\n"
              "\n"
              "[YES] Launch TavrenUpdater (All 15 Plugins)\n"
              "[NO] Open Release Portal\n"
              "[CANCEL] Close");
    using tavren::window::MessageChoice;
    struct Case {
        MessageChoice answer;
        int choice;
    };
    // The numbers are the results the panel window gives for the same choices: 6 runs the updater,
    // 7 opens the portal, 2 does nothing. A box still pending counts as cancelled, so nothing
    // starts without an answer.
    for (const Case c : {Case{MessageChoice::yes, 6}, Case{MessageChoice::no, 7},
                         Case{MessageChoice::cancel, 2}, Case{MessageChoice::pending, 2}}) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        EXPECT_EQ(TavrenUpdateShield::choiceForAnswer(c.answer), c.choice);
    }
}

} // namespace
