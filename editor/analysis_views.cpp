// The live read-outs of the engine: scope traces, the line of read-outs under the scope, the
// plunge display and the level meters.
#include "dsp/analysis_feed.h"
#include "editor/draw_kit.h"
#include "editor/palette.h"
#include "editor/panel_views.h"
#include "platform/number_text.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavren {

namespace {

// Half of the 512 slots that the mask in drawScopeTraces runs over: the half just behind the write
// index.
constexpr int kScopePoints = 256;
constexpr float kMeterTrackWidth = 176.0f;
constexpr float kDepthTrackWidth = 162.0f;
// Below this a fill would be under one unit wide (0.005 * 176 = 0.88), so drawBar leaves the bare
// track.
constexpr float kBarVisible = 0.005f;

// Each load is whole but unordered against the others, so two values read for one frame may come
// from different moments. Enough for display, not for deciding that other data is ready.
float relaxed(const std::atomic<float>& value) {
    return value.load(std::memory_order_relaxed);
}

// A shift this close to zero prints as +0.0 rather than -0.0.
float shownShift(float semitones) {
    return std::fabs(semitones) < 0.05f ? 0.0f : semitones;
}

// The read-outs are written the same in every locale: a host running with a comma as its
// decimal separator must not turn "3.2 BITS" into "3,2 BITS" under the same design.
struct Readout {
    // The functions below return buffer.data(), which is read up to the first zero byte, so a
    // read-out has to leave one within the 64. text is built from buffer's address, so buffer must
    // stay declared first.
    std::array<char, 64> buffer{};
    NumberText text{buffer.data(), buffer.size()};
};

// Draws the track, then the fill over it. Fractions above 1 stop at the full track; zero, negative
// or NaN ones fail the comparison and leave it empty. On a 176 track, 0.5 fills 88 units.
void drawBar(gfx::DrawContext& dc, float x, float y, float trackWidth, float fraction,
             gfx::Argb colour) {
    dc.fillRect({x, y, trackWidth, 7.0f}, gfx::Brush::solid(palette::barTrack));
    if (fraction > kBarVisible)
        dc.fillRect({x, y, trackWidth * std::min(fraction, 1.0f), 7.0f}, gfx::Brush::solid(colour));
}

void insetBox(gfx::DrawContext& dc, float x, float y, float width, float height) {
    roundRect(dc, x, y, width, height, 6.0f, gfx::Brush::solid(palette::insetFill),
              gfx::Pen::solid(palette::insetOutline, 1.0f));
}

} // namespace

float scopeY(float value) {
    // Screen y grows downwards, so the sample is subtracted from the zero line. The limit lets a
    // trace pass full scale by a tenth before it flattens.
    return kScopeZeroY - std::clamp(value, -1.1f, 1.1f) * kScopeGain;
}

std::string effectiveRateText(float hz) {
    Readout r;
    r.text.text("EFF RATE: ").fixed(static_cast<double>(hz), 0).text(" Hz");
    return r.buffer.data();
}

std::string quantBitsText(float bits) {
    Readout r;
    r.text.text("QUANT: ").fixed(static_cast<double>(bits), 1).text(" BITS");
    return r.buffer.data();
}

std::string diveShiftText(float semitones) {
    Readout r;
    // shownShift's 0.05 limit matches the one decimal asked for here: -0.04 becomes +0.0, while
    // -0.06 prints as -0.1. With more decimals it would hide real shifts.
    r.text.text("DIVE SHIFT: ").fixed(static_cast<double>(shownShift(semitones)), 1, true);
    r.text.text(" st");
    return r.buffer.data();
}

std::string plungeText(float semitones, float depth) {
    Readout r;
    r.text.fixed(static_cast<double>(shownShift(semitones)), 1, true).text(" st  (");
    r.text.fixed(static_cast<double>(depth * 100.0f), 0).text("%)");
    return r.buffer.data();
}

void drawScopeTraces(gfx::DrawContext& dc, const AnalysisFeed& feed) {
    // The index is read once: masking every slot with it keeps each read inside the rings even
    // while the audio thread moves on; the trace may then show one seam for a frame.
    const std::int32_t w = feed.scopeWriteIndex.load(std::memory_order_relaxed);
    std::array<gfx::PointF, kScopePoints> pre{};
    std::array<gfx::PointF, kScopePoints> post{};
    for (int i = 0; i < kScopePoints; ++i) {
        // The mask wraps a negative difference too: with w = 10, i = 0 gives -246 & 511 = 266 and
        // i = 255 gives slot 9, so the trace ends at the slot just before the write index.
        const auto slot = static_cast<std::size_t>((w - kScopePoints + i) & 511);
        // 256 points have 255 gaps: the first lands at 34 and the last at 728, inside the scope
        // box drawn from 30 to 732.
        const float x = 34.0f + static_cast<float>(i) * 694.0f / 255.0f;
        pre[static_cast<std::size_t>(i)] = {x, scopeY(relaxed(feed.scopePre[slot]))};
        post[static_cast<std::size_t>(i)] = {x, scopeY(relaxed(feed.scopePost[slot]))};
    }
    dc.drawPolyline(pre, gfx::Pen::solid(0x736EC4E8, 1.35f));
    // The same line twice: wide and translucent (alpha 0x3A) as a halo, then narrow and opaque.
    // Both follow the pre trace, so the post trace covers it where they cross.
    dc.drawPolyline(post, gfx::Pen::solid(0x3AE2BC7A, 4.2f));
    dc.drawPolyline(post, gfx::Pen::solid(0xFFF6DAA2, 1.9f));
}

// A row just under the scope box, which ends at y = 194. The index has to mean the same here, in
// readoutText and in drawReadout: 0 rate, 1 bits, 2 shift, 3 gate.
gfx::RectF readoutRect(int which) {
    switch (which) {
    case 0:
        return {32.0f, 202.0f, 180.0f, 20.0f};
    case 1:
        return {220.0f, 202.0f, 160.0f, 20.0f};
    case 2:
        return {390.0f, 202.0f, 180.0f, 20.0f};
    default:
        return {580.0f, 202.0f, 150.0f, 20.0f};
    }
}

std::string readoutText(int which, const AnalysisFeed& feed) {
    switch (which) {
    case 0:
        return effectiveRateText(relaxed(feed.effectiveRateShown));
    case 1:
        return quantBitsText(relaxed(feed.quantBitsShown));
    case 2:
        return diveShiftText(relaxed(feed.diveShiftShown));
    default:
        return feed.gateOpenShown.load(std::memory_order_relaxed) != 0 ? "GATE: OPEN"
                                                                       : "GATE: MUTED";
    }
}

void drawReadout(gfx::DrawContext& dc, const AnalysisFeed& feed, int which) {
    const FontRecord font = createFont(kUiFamily, 8.5f, fontBold);
    const std::string text = readoutText(which, feed);
    gfx::Argb colour = which == 0 ? palette::cyanBase : palette::amberBright;
    if (which == 3)
        colour = feed.gateOpenShown.load(std::memory_order_relaxed) != 0 ? palette::cyanBase
                                                                         : palette::dimText;
    drawTextInRect(dc, text, font.font, colour, readoutRect(which),
                   which == 3 ? gfx::Align::farEdge : gfx::Align::nearEdge);
}

// Holds what doesn't depend on the feed. It has to come before drawPlungeValues, as the box fill
// would go over the text and bar.
void drawPlungeFrame(gfx::DrawContext& dc) {
    insetBox(dc, 660.0f, 556.0f, 182.0f, 70.0f);
    const FontRecord caption = createFont(kUiFamily, 8.5f, fontBold);
    drawTextInRect(dc, "LIVE DIVE PLUNGE", caption.font, palette::mutedText,
                   {670.0f, 563.0f, 162.0f, 14.0f}, gfx::Align::nearEdge);
}

void drawPlungeValues(gfx::DrawContext& dc, const AnalysisFeed& feed) {
    // Read once, so the percentage and the bar agree within a frame. Above 1 the bar stops at the
    // track's end while the text goes on counting.
    const float depth = relaxed(feed.diveDepthShown);
    const FontRecord figure = createFont(kUiFamily, 10.5f, fontBold);
    drawTextInRect(dc, plungeText(relaxed(feed.diveShiftShown), depth), figure.font,
                   palette::amberBright, {670.0f, 581.0f, 162.0f, 18.0f}, gfx::Align::nearEdge);
    drawBar(dc, 670.0f, 608.0f, kDepthTrackWidth, std::max(depth, 0.0f), palette::amberBright);
}

void drawPlungeDisplay(gfx::DrawContext& dc, const AnalysisFeed& feed) {
    drawPlungeFrame(dc);
    drawPlungeValues(dc, feed);
}

// The labels sit left of the bars, so drawing both before the bars gives the same pixels as
// label, bar, label, bar.
void drawMeterFrame(gfx::DrawContext& dc) {
    insetBox(dc, 884.0f, 574.0f, 226.0f, 52.0f);
    const FontRecord font = createFont(kUiFamily, 8.5f, fontBold);
    drawTextInRect(dc, "IN", font.font, palette::mutedText, {892.0f, 581.0f, 28.0f, 14.0f},
                   gfx::Align::nearEdge);
    drawTextInRect(dc, "OUT", font.font, palette::mutedText, {892.0f, 602.0f, 28.0f, 14.0f},
                   gfx::Align::nearEdge);
}

void drawMeterBars(gfx::DrawContext& dc, const AnalysisFeed& feed) {
    // The louder channel drives the bar, on a linear scale: peaks of 0.2 and 0.5 fill half the
    // track.
    const float in = std::clamp(std::max(relaxed(feed.peakInL), relaxed(feed.peakInR)), 0.0f, 1.0f);
    const float out =
        std::clamp(std::max(relaxed(feed.peakOutL), relaxed(feed.peakOutR)), 0.0f, 1.0f);
    drawBar(dc, 922.0f, 584.0f, kMeterTrackWidth, in, palette::cyanBase);
    drawBar(dc, 922.0f, 605.0f, kMeterTrackWidth, out, palette::amberBase);
}

void drawMeters(gfx::DrawContext& dc, const AnalysisFeed& feed) {
    drawMeterFrame(dc);
    drawMeterBars(dc, feed);
}

} // namespace tavren
