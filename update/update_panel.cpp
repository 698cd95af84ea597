/*
 * Holds the update panel's behaviour and drawing without owning a window. panelStateFrom copies
 * the client's data into an UpdatePanelState; the input functions take design coordinates or key
 * codes, update hover, or set result and done when a choice is made; drawUpdatePanel paints that
 * same state. Layout and hit testing share a fixed space of 500 by 326 design units. The window
 * code picks a scale with panelScaleFor and converts pointer pixels with panelDesignCoordinate
 * before passing them in.
 */
#include "update/update_panel.h"

#include "editor/draw_kit.h"

#include <algorithm>
#include <cmath>

namespace TavrenUpdateShield {

namespace gfx = tavren::gfx;

namespace {

constexpr int kVirtualKeyReturn = 0x0D;
constexpr int kVirtualKeyEscape = 0x1B;
constexpr int kHeaderBandBottom = 44; // design y below which a press drags the panel

struct HitRegion {
    int left, right, top, bottom; // inclusive
    int hover;
};

// In the order they are tested.
constexpr HitRegion kHitRegions[] = {
    {462, 490, 10, 34, hoverCloseBox},
    {20, 232, 270, 306, hoverPrimary},
    {244, 380, 270, 306, hoverPortal},
    {392, 480, 270, 306, hoverCloseButton},
};

constexpr gfx::Argb kAmber = 0xFFEAB308;
constexpr gfx::Argb kGreen = 0xFF2DB987;
constexpr gfx::Argb kBright = 0xFFECF0F5;
constexpr gfx::Argb kMuted = 0xFFB0BCCA;

constexpr const char* kNoNotesText =
    "Your installed binary matches the latest release manifest. Launch TavrenUpdater.exe anytime "
    "to verify and synchronize all 15 Tavren Audio Suite plugins.";

gfx::Font panelFont(std::string_view family, float size, bool bold) {
    return tavren::createFont(family, size, bold ? tavren::fontBold : tavren::fontRegular).font;
}

// Widens text from the client before drawing. Text that already holds characters beyond ASCII must
// not come through here.
void drawLeft(gfx::DrawContext& dc, const std::string& text, const gfx::Font& font,
              gfx::Argb colour, gfx::RectF rect) {
    gfx::TextFormat format;
    format.vertical = gfx::Align::centre;
    format.noWrap = true;
    dc.drawText(gfx::widenBytes(text), font, gfx::Brush::solid(colour), rect, format);
}

// Draws text as given, unlike drawLeft, which is what the close sign needs.
void drawCentred(gfx::DrawContext& dc, std::string_view text, const gfx::Font& font,
                 gfx::Argb colour, gfx::RectF rect) {
    gfx::TextFormat format;
    format.horizontal = gfx::Align::centre;
    format.vertical = gfx::Align::centre;
    format.noWrap = true;
    dc.drawText(text, font, gfx::Brush::solid(colour), rect, format);
}

// Both cards share the row at y 88 and differ only in x. At 20 and 256 with width 224 they leave a
// gap of 12 and end at 480, level with the notes box below.
void drawCard(gfx::DrawContext& dc, float x, const char* label, const std::string& value,
              gfx::Argb valueColour) {
    dc.fillRect({x, 88, 224, 48}, gfx::Brush::solid(0xFF0D1118));
    dc.strokeRect({x, 88, 224, 48}, gfx::Pen::solid(0xFF222B3A, 1.0f));
    drawLeft(dc, label, panelFont(tavren::kUiFamily, 9.5f, true), 0xFF7E8A98,
             {x + 10, 94, 200, 14});
    drawLeft(dc, value, panelFont("Consolas", 12.5f, true), valueColour, {x + 10, 110, 204, 20});
}

std::string buildText(const std::string& version, std::uint32_t build) {
    return "v" + version + "  (" + std::to_string(build) + ")";
}

// Closes no window itself: it records the choice and marks the panel finished, and the caller's
// PanelAction::closed reports it.
bool close(UpdatePanelState& panel, int result) {
    panel.result = result;
    panel.done = true;
    return true;
}

} // namespace

// A snapshot: a check that ends later does not change a panel already filled. Each accessor locks
// the client's mutex for itself, so this must not be called with that mutex held.
UpdatePanelState panelStateFrom(const TavrenUpdateClient& client) {
    UpdatePanelState panel;
    panel.productName = client.productName();
    panel.installedVersion = client.installedVersion();
    panel.installedBuild = client.installedBuild();
    const ManifestFields manifest = client.manifestFields();
    panel.latestVersion = manifest.latestVersion;
    panel.latestBuild = manifest.latestBuild;
    panel.latestUrl = manifest.latestUrl;
    panel.releaseNotes = manifest.releaseNotes;
    panel.installedPath = client.installedPath();
    panel.state = client.state();
    return panel;
}

int panelHitTest(int designX, int designY) {
    for (const HitRegion& region : kHitRegions)
        if (designX >= region.left && designX <= region.right && designY >= region.top &&
            designY <= region.bottom)
            return region.hover;
    return hoverNothing;
}

int panelDesignCoordinate(int pixel, float scale) {
    // The cast cuts towards zero: at scale 1.25 pixel 301 gives 240.8 and so 240. The scale must
    // not be zero; panelScaleFor returns at least 0.65.
    return static_cast<int>(static_cast<float>(pixel) / scale);
}

PanelAction panelLeftDown(UpdatePanelState& panel, int designX, int designY) {
    // Tests the pressed position itself instead of trusting panel.hover, so a press works without
    // a pointer move before it. The buttons come before the drag test because the close box lies
    // inside the header band.
    switch (panelHitTest(designX, designY)) {
    case hoverCloseBox:
    case hoverCloseButton:
        close(panel, choiceNothing);
        return PanelAction::closed;
    case hoverPrimary:
        close(panel, choiceRunUpdater);
        return PanelAction::closed;
    case hoverPortal:
        close(panel, choiceOpenPortal);
        return PanelAction::closed;
    default:
        break;
    }
    return designY < kHeaderBandBottom ? PanelAction::drag : PanelAction::nothing;
}

PanelAction panelKeyDown(UpdatePanelState& panel, int keyCode) {
    if (keyCode == kVirtualKeyEscape) {
        close(panel, choiceNothing);
        return PanelAction::closed;
    }
    // Return makes the primary button's choice, whatever the pointer is over.
    if (keyCode == kVirtualKeyReturn) {
        close(panel, choiceRunUpdater);
        return PanelAction::closed;
    }
    return PanelAction::nothing;
}

bool panelPointerMove(UpdatePanelState& panel, int designX, int designY) {
    const int hover = panelHitTest(designX, designY);
    // Returning false for an unchanged region lets the caller skip a redraw while the pointer
    // moves within one button.
    if (hover == panel.hover) return false;
    panel.hover = hover;
    return true;
}

int panelPixelWidth(float scale) {
    // Adding 0.5 before the cast rounds to the nearest pixel: 374.9 becomes 375, not 374.
    return static_cast<int>(scale * kPanelDesignWidth + 0.5f);
}

int panelPixelHeight(float scale) {
    return static_cast<int>(scale * kPanelDesignHeight + 0.5f);
}

// Returns the smaller of what fits the work area and what is wanted, within 0.65 to 2.25. A
// requested scale above 0.01 is the wish; otherwise it is derived from the first plausible DPI.
// For 1920 by 1040, no request and DPI sources 0 and 120, the fit is min(3.61, 2.87) cut to 2.25,
// the wish is 120 / 96 = 1.25, and the result is 1.25.
float panelScaleFor(int workWidth, int workHeight, float requested,
                    std::span<const int> dpiSources) {
    // The minimum sizes keep a zero or tiny work area from shrinking the panel: 640 by 480 gives a
    // fit of min(1.20, 1.33) = 1.20, so no smaller fit can arise.
    const float w = static_cast<float>(std::max(workWidth, 640));
    const float h = static_cast<float>(std::max(workHeight, 480));
    const float fit = std::clamp(std::min(w * 0.94f / 500.0f, h * 0.9f / 326.0f), 0.65f, 2.25f);
    float cap = requested;
    if (requested <= 0.01f) {
        int dpi = 96;
        for (const int source : dpiSources) {
            // Sources are tried in the caller's order; a value outside 72 to 480, such as 0 for an
            // unknown DPI, is passed over, and 96 remains if none qualifies.
            if (source >= 72 && source <= 480) {
                dpi = source;
                break;
            }
        }
        float g = static_cast<float>(dpi) / 96.0f;
        // On a wide work area 96 DPI would give 1.0, so the wish is raised to 1.15.
        if (w >= 1600.0f && g < 1.15f) g = 1.15f;
        // Rounds to steps of 0.05 and never below 1: DPI 130 gives 1.354, times 20 is 27.08,
        // rounded 27, so 1.35. DPI 72 gives 0.75 and ends at 1.
        cap = std::max(std::round(g * 20.0f) * 0.05f, 1.0f);
    }
    // With the fit at 1.20 or more, the lower bound matters only for a small request: 0.3 becomes
    // 0.65.
    return std::clamp(std::min(fit, cap), 0.65f, 2.25f);
}

void drawPanelButton(gfx::DrawContext& dc, float x, float width, const std::string& label,
                     bool hovered, bool primary) {
    // The row from 270 to 306 is the one kHitRegions tests for the three buttons; x and width must
    // match there too.
    const gfx::RectF rect{x, 270, width, 36};
    const gfx::Argb fill =
        primary ? (hovered ? 0xFF163E34 : 0xFF102C24) : (hovered ? 0xFF1C2430 : 0xFF12171F);
    const gfx::Argb outline =
        hovered ? (primary ? 0xFF44DCA0 : 0xFF44C6F8) : (primary ? kGreen : 0xFF2A3444);
    dc.fillRect(rect, gfx::Brush::solid(fill));
    dc.strokeRect(rect, gfx::Pen::solid(outline, 1.2f));
    drawCentred(dc, label, panelFont(tavren::kUiFamily, 11.0f, true), kBright, rect);
}

// Coordinates are design units and no scale is applied here, so the caller's context must already
// map them to pixels. Later shapes cover earlier ones, which is why the background comes first.
void drawUpdatePanel(gfx::DrawContext& dc, const UpdatePanelState& panel) {
    const bool available = panel.state == UpdateState::UpdateAvailable;
    const gfx::Argb status = available ? kAmber : kGreen;

    dc.fillRect({0, 0, 500, 326}, gfx::Brush::solid(0xFF080A0F));
    // Inset by half the 1.5 pen width, so a stroke centred on this rectangle stays within 500 by
    // 326.
    dc.strokeRect({0.75f, 0.75f, 498.5f, 324.5f}, gfx::Pen::solid(0xFF2A3444, 1.5f));

    dc.fillRect({1, 1, 498, 44}, gfx::Brush::solid(0xFF10141B));
    dc.drawLine({1, 45}, {499, 45}, gfx::Pen::solid(0xFF202834, 1.0f));
    dc.fillEllipse({18, 17, 10, 10}, gfx::Brush::solid(status));
    drawLeft(dc, "TAVREN AUDIO SUITE // UPDATE CONTROL", panelFont(tavren::kUiFamily, 12.5f, true),
             kBright, {36, 10, 410, 26});

    dc.fillRect({464, 11, 24, 22},
                gfx::Brush::solid(panel.hover == hoverCloseBox ? 0xFF3C191E : 0xFF161B24));
    drawCentred(dc, "\u2715", panelFont(tavren::kUiFamily, 11.0f, true), kMuted, {464, 11, 24, 22});

    // The bullet is the panel's own text, not the client's, so it is not widened.
    const char* suffix = available ? "  \u2022  New Update Ready" : "  \u2022  Up to Date";
    {
        // Drawn directly, since drawLeft would widen the suffix along with the product name.
        gfx::TextFormat format;
        format.vertical = gfx::Align::centre;
        format.noWrap = true;
        dc.drawText(gfx::widenBytes(panel.productName) + suffix,
                    panelFont(tavren::kUiFamily, 15.0f, true), gfx::Brush::solid(status),
                    {20, 56, 460, 24}, format);
    }

    drawCard(dc, 20, "INSTALLED BUILD", buildText(panel.installedVersion, panel.installedBuild),
             kBright);
    // Version and build fall back separately: an empty latest version shows the installed one, and
    // a latest build of 0 shows the installed build.
    drawCard(dc, 256, "LIVE MANIFEST",
             buildText(panel.latestVersion.empty() ? panel.installedVersion : panel.latestVersion,
                       panel.latestBuild == 0 ? panel.installedBuild : panel.latestBuild),
             status);

    dc.fillRect({20, 148, 460, 108}, gfx::Brush::solid(0xFF06080C));
    dc.strokeRect({20, 148, 460, 108}, gfx::Pen::solid(0xFF222B3A, 1.0f));
    {
        gfx::TextFormat format; // top-left, wrapped
        // Only notes from the manifest are widened; the built-in text is drawn as it stands.
        dc.drawText(panel.releaseNotes.empty() ? std::string(kNoNotesText)
                                               : gfx::widenBytes(panel.releaseNotes),
                    panelFont(tavren::kUiFamily, 11.5f, false), gfx::Brush::solid(kMuted),
                    {30, 156, 440, 92}, format);
    }

    // The label follows the state, but a press gives choiceRunUpdater in either case.
    drawPanelButton(dc, 20, 212, available ? "SYNC & UPDATE ALL 15" : "VERIFY ALL 15 PLUGINS",
                    panel.hover == hoverPrimary, true);
    drawPanelButton(dc, 244, 136, "RELEASE PORTAL", panel.hover == hoverPortal, false);
    drawPanelButton(dc, 392, 88, "CLOSE", panel.hover == hoverCloseButton, false);
}

} // namespace TavrenUpdateShield
