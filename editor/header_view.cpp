/*
 * Draws the header row from the layout rectangles, with texts and lit states read afresh from the
 * host and the editor state at each call. The program button's text has its own function because
 * viewInputs in frame_views.cpp records the same string, so both agree on when that text has
 * changed. Other values read here, such as the bypass and hover flags, need an entry in its
 * headerView case too.
 */
#include "editor/header_view.h"

#include "editor/draw_kit.h"
#include "editor/editor_host.h"
#include "editor/editor_layout.h"
#include "editor/editor_state.h"
#include "update/update_badge.h"

namespace tavren {

namespace {

void headerButton(gfx::DrawContext& dc, const layout::Rect& rect, std::string_view text,
                  bool selected, bool amber, bool hovered, float fontSize) {
    drawButton(dc, static_cast<float>(rect.left), static_cast<float>(rect.top),
               static_cast<float>(rect.width()), static_cast<float>(rect.height()), text, selected,
               amber, hovered, fontSize, layout::kHeaderButtonRadius);
}

} // namespace

std::string programButtonText(const std::string& programName) {
    const std::string name = programName.empty() ? "Init Clean" : gfx::widenBytes(programName);
    return name + "  v";
}

void drawHeaderControls(gfx::DrawContext& dc, const EditorHost& host, const EditorState& state) {
    headerButton(dc, layout::presetPrevRect, "<", false, false, false, 9.5f);
    headerButton(dc, layout::presetNameRect,
                 programButtonText(host.programName(host.currentProgram())), false, false, false,
                 10.0f);
    headerButton(dc, layout::presetNextRect, ">", false, false, false, 9.5f);
    headerButton(dc, layout::recoverRect, "RECOVER", host.sessionAvailable(), true,
                 state.hoverRecover, 8.5f);
    headerButton(dc, layout::feedbackRect, "FEEDBACK", false, false, state.hoverFeedback, 8.5f);
    // A value of exactly 0.5 counts as bypassed, as in viewInputs. The button is lit while it
    // reads ACTIVE and plain while it reads BYPASS.
    const bool bypassed = host.parameter(Bypass) >= 0.5f;
    headerButton(dc, layout::bypassRect, bypassed ? "BYPASS" : "ACTIVE", !bypassed, false, false,
                 8.5f);

    const layout::Rect& badge = layout::updateBadgeRect;
    TavrenUpdateShield::drawUpdateBadge(dc, static_cast<float>(badge.left),
                                        static_cast<float>(badge.top), 72.0f, 26.0f,
                                        host.updateClient(), state.hoverUpdate);

    for (int i = 0; i < static_cast<int>(layout::headerLamps.size()); ++i) {
        const layout::HeaderLamp& lamp = layout::headerLamps[static_cast<std::size_t>(i)];
        const bool dim = i == layout::lampBypass && bypassed;
        // hoverHeaderButton is compared with the lamp's index in the table; a value that matches
        // no index leaves the lamps without a highlight.
        drawLed(dc, layout::kLampRadius, layout::kLampCentreY, lamp.centreX, lamp.colour, dim,
                state.hoverHeaderButton == i);
    }
}

} // namespace tavren
