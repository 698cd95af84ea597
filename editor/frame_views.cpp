/*
 * Splits the editor's picture into numbered views and answers for each which rectangle it may
 * touch, which values its look depends on and how it is drawn. Read-outs, mode selectors and knobs
 * take runs of numbers, turned into a table row by subtracting the run's first number; the other
 * views go through a switch. Nothing is kept here between calls. A value that a draw call starts
 * to read must also enter the matching input list, or the old pixels stay.
 */
#include "editor/frame_views.h"

#include "dsp/analysis_feed.h"
#include "editor/editor_host.h"
#include "editor/editor_state.h"
#include "editor/header_view.h"
#include "editor/knob_view.h"
#include "editor/panel_views.h"
#include "update/update_client.h"

#include <bit>
#include <string_view>

namespace tavren {

namespace {

constexpr int kScopePoints = 256;

// Every rectangle reaches past its drawing by the half pen width and the antialiased edge.
constexpr layout::Rect grown(layout::Rect r, int by) {
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

// A knob's cell: the label above, the value text below, the entry ring and the entry box,
// which sits above the knob or, near the top edge, below it.
constexpr int kKnobCellHalfWidth = 48;
// The centre is cut to whole units and the radius rounded up; the extra 1 on the right makes up
// for the fraction lost from x. With y 60 and radius 28, 60 - 28 - 30 is 2, less than 4, so the
// entry box goes below and the bottom edge is 60 + 28 + 46 = 134 instead of 119.
layout::Rect knobCell(const layout::KnobSpec& k) {
    const auto x = static_cast<int>(k.x);
    const auto y = static_cast<int>(k.y);
    const auto r = static_cast<int>(k.radius + 0.99f);
    const bool boxBelow = k.y - k.radius - 30.0f < 4.0f;
    return {x - kKnobCellHalfWidth, y - r - 33, x + kKnobCellHalfWidth + 1,
            y + r + (boxBelow ? 46 : 31)};
}

layout::Rect modeCell(const layout::ModeSelector& m) {
    // Needs a count of at least 1, since count - 1 is the index of the last rectangle.
    const layout::Rect& last = m.rects[static_cast<std::size_t>(m.count - 1)];
    return grown({m.rects[0].left, m.rects[0].top, last.left + m.width, last.bottom}, 2);
}

class Inputs {
public:
    explicit Inputs(std::vector<std::uint32_t>& out) : out_(out) { out_.clear(); }
    void add(float v) { out_.push_back(std::bit_cast<std::uint32_t>(v)); }
    // A bare char pointer or array would land here and be stored as 1 whatever its text, so text
    // has to arrive as a string or string_view.
    void add(bool v) { out_.push_back(v ? 1u : 0u); }
    void add(int v) { out_.push_back(static_cast<std::uint32_t>(v)); }
    // The length first, so that two texts never run together into the same list.
    void add(std::string_view text) {
        out_.push_back(static_cast<std::uint32_t>(text.size()));
        for (const char c : text)
            out_.push_back(static_cast<unsigned char>(c));
    }
    void add(const std::atomic<float>& v) { add(v.load(std::memory_order_relaxed)); }

private:
    std::vector<std::uint32_t>& out_;
};

} // namespace

layout::Rect viewCell(int view) {
    if (view >= firstKnobView && view < plungeView)
        return knobCell(layout::knobTable[static_cast<std::size_t>(view - firstKnobView)]);
    if (view >= firstModeView && view < firstKnobView)
        return modeCell(*layout::modeSelectors[static_cast<std::size_t>(view - firstModeView)]);
    if (view >= firstReadoutView && view < divePadView) {
        // The casts cut off the fractions and growing by 1 wins them back: a right edge of 30.7
        // becomes 30, then 31.
        const gfx::RectF r = readoutRect(view - firstReadoutView);
        return grown({static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.x + r.width),
                      static_cast<int>(r.y + r.height)},
                     1);
    }
    switch (view) {
    case headerView:
        return {316, 4, 1136, 45};
    case scopeView:
        return {30, 88, 732, 194};
    case divePadView:
        return grown(layout::diveRect, 2);
    case plungeView:
        return {658, 554, 844, 628};
    case metersView:
        return {882, 572, 1112, 628};
    case footerView:
        return {18, 648, 1122, 674};
    case shieldView:
        return {368, 288, 772, 384};
    default:
        return {};
    }
}

void viewInputs(int view, const EditorHost& host, const EditorState& state,
                std::vector<std::uint32_t>& list) {
    Inputs in(list);
    const AnalysisFeed& feed = host.analysis();
    if (view >= firstKnobView && view < plungeView) {
        const int row = view - firstKnobView;
        const layout::KnobSpec& spec = layout::knobTable[static_cast<std::size_t>(row)];
        const ValueEntry& entry = state.valueEntry;
        in.add(host.parameter(spec.param));
        in.add(knobValueText(host, row));
        in.add(state.hoverKnob == row);
        in.add(state.dragKnob == row);
        // The typed text is listed only where the knob's parameter is the one being edited, so a
        // keystroke leaves the lists of other parameters' knobs equal. The flag before it tells an
        // empty entry from no entry.
        const bool target = entry.paramIndex == spec.param;
        in.add(target);
        if (target) in.add(std::string_view(entry.text));
        return;
    }
    if (view >= firstReadoutView && view < divePadView) {
        // Recorded as text, so a measurement that moves without changing what is shown causes no
        // redraw.
        in.add(std::string_view(readoutText(view - firstReadoutView, feed)));
        return;
    }
    if (view >= firstModeView && view < firstKnobView) {
        const layout::ModeSelector& m =
            *layout::modeSelectors[static_cast<std::size_t>(view - firstModeView)];
        in.add(layout::modeIndex(host.parameter(m.param), m.count));
        return;
    }
    switch (view) {
    case headerView:
        in.add(programButtonText(host.programName(host.currentProgram())));
        in.add(host.sessionAvailable());
        in.add(state.hoverRecover);
        in.add(state.hoverFeedback);
        in.add(state.hoverUpdate);
        in.add(state.hoverHeaderButton);
        in.add(host.parameter(Bypass) >= 0.5f);
        in.add(static_cast<int>(host.updateClient().state()));
        in.add(host.updateClient().installedVersion());
        return;
    case scopeView: {
        const std::int32_t w = feed.scopeWriteIndex.load(std::memory_order_relaxed);
        for (int i = 0; i < kScopePoints; ++i) {
            // The mask wraps within a ring of 512 slots, also when the difference is negative.
            // With w at 10 the slots run from 266 to 511 and on from 0 to 9, ending just before
            // the write index. The index itself is not listed, so an advance over equal samples,
            // such as silence, leaves the list unchanged.
            const auto slot = static_cast<std::size_t>((w - kScopePoints + i) & 511);
            in.add(feed.scopePre[slot]);
            in.add(feed.scopePost[slot]);
        }
        return;
    }
    case divePadView:
        in.add(state.diveHeld);
        in.add(feed.diveDepthShown);
        in.add(host.parameter(DiveCrv));
        return;
    case plungeView:
        in.add(feed.diveDepthShown);
        in.add(plungeText(feed.diveShiftShown.load(std::memory_order_relaxed),
                          feed.diveDepthShown.load(std::memory_order_relaxed)));
        return;
    case metersView:
        in.add(feed.peakInL);
        in.add(feed.peakInR);
        in.add(feed.peakOutL);
        in.add(feed.peakOutR);
        return;
    case shieldView:
        in.add(host.shieldTripped());
        return;
    default:
        return; // the footer never changes
    }
}

void drawView(int view, gfx::DrawContext& dc, const EditorHost& host, EditorState& state,
              KnobBases bases) {
    const AnalysisFeed& feed = host.analysis();
    if (view >= firstKnobView && view < plungeView) {
        drawKnobRow(dc, host, state, view - firstKnobView, bases == KnobBases::inFrame);
        return;
    }
    if (view >= firstReadoutView && view < divePadView) {
        drawReadout(dc, feed, view - firstReadoutView);
        return;
    }
    if (view >= firstModeView && view < firstKnobView) {
        drawModeSelector(dc, host,
                         *layout::modeSelectors[static_cast<std::size_t>(view - firstModeView)]);
        return;
    }
    switch (view) {
    case headerView:
        drawHeaderControls(dc, host, state);
        return;
    case scopeView:
        drawScopeTraces(dc, feed);
        return;
    case divePadView:
        drawDivePad(dc, host, state);
        return;
    case plungeView:
        drawPlungeDisplay(dc, feed);
        return;
    case metersView:
        drawMeters(dc, feed);
        return;
    case footerView:
        drawFooter(dc);
        return;
    case shieldView:
        // A cleared shield turns its input from 1 to 0 but draws nothing, so the overlay goes away
        // only when what lies beneath it is drawn again.
        if (host.shieldTripped()) drawShieldOverlay(dc);
        return;
    default:
        return;
    }
}

// A view named here also needs its cases in drawViewFace and drawViewMoving, whose defaults draw
// nothing.
bool hasFace(int view) {
    return view == divePadView || view == plungeView || view == metersView;
}

// The plunge display and the meters leave the list empty, so a kept face of theirs never differs
// by value. The dive depth is left out for the pad: listing it would have the face redrawn
// whenever the depth moves.
void faceInputs(int view, const EditorHost& host, const EditorState& state,
                std::vector<std::uint32_t>& list) {
    Inputs in(list);
    if (view == divePadView) {
        in.add(divePadLit(host, state));
        in.add(host.parameter(DiveCrv));
    }
}

void drawViewFace(int view, gfx::DrawContext& dc, const EditorHost& host, EditorState& state) {
    switch (view) {
    case divePadView:
        drawDivePadFace(dc, host, state);
        return;
    case plungeView:
        drawPlungeFrame(dc);
        return;
    case metersView:
        drawMeterFrame(dc);
        return;
    default:
        return;
    }
}

// Takes no EditorState, so a look that depends on the state, such as the lit pad, has to be part
// of the face.
void drawViewMoving(int view, gfx::DrawContext& dc, const EditorHost& host) {
    const AnalysisFeed& feed = host.analysis();
    switch (view) {
    case divePadView:
        drawDivePadBall(dc, host);
        return;
    case plungeView:
        drawPlungeValues(dc, feed);
        return;
    case metersView:
        drawMeterBars(dc, feed);
        return;
    default:
        return;
    }
}

} // namespace tavren
