// The editor's panels and visualisations apart from the controls: the static background, and the
// live parts drawn every frame from the engine's analysis fields.
#pragma once

#include "platform/gfx.h"

#include <string>

namespace tavren {

class EditorHost;
struct AnalysisFeed;
struct EditorState;

// Background layer: window gradient, glow, header band, border, screws, word mark, the six
// section panels, the scope box with its grid and zero line, and the two note boxes.
void drawBackground(gfx::DrawContext& dc);
void drawWordMark(gfx::DrawContext& dc, float x, float y);

// Live parts, in the frame's order.
void drawScopeTraces(gfx::DrawContext& dc, const AnalysisFeed& feed);
// The read-outs under the scope, left to right: effective rate, quantiser bits, dive shift,
// gate. Each is clipped to its rectangle (layout units).
constexpr int kReadoutCount = 4;
gfx::RectF readoutRect(int which);
std::string readoutText(int which, const AnalysisFeed& feed);
void drawReadout(gfx::DrawContext& dc, const AnalysisFeed& feed, int which);
void drawDivePad(gfx::DrawContext& dc, const EditorHost& host, const EditorState& state);
void drawPlungeDisplay(gfx::DrawContext& dc, const AnalysisFeed& feed);
void drawMeters(gfx::DrawContext& dc, const AnalysisFeed& feed);
void drawFooter(gfx::DrawContext& dc);
void drawShieldOverlay(gfx::DrawContext& dc);

// The same live parts as a face that changes seldom under what moves with the audio: the pad
// with its curve and texts under the ball, the plunge display's box and caption under its
// figure and bar, the meters' box and labels under their bars. Face then moving part draws
// the same pixels as the whole part.
bool divePadLit(const EditorHost& host, const EditorState& state);
void drawDivePadFace(gfx::DrawContext& dc, const EditorHost& host, const EditorState& state);
void drawDivePadBall(gfx::DrawContext& dc, const EditorHost& host);
void drawPlungeFrame(gfx::DrawContext& dc);
void drawPlungeValues(gfx::DrawContext& dc, const AnalysisFeed& feed);
void drawMeterFrame(gfx::DrawContext& dc);
void drawMeterBars(gfx::DrawContext& dc, const AnalysisFeed& feed);

// The read-out texts, as the frame shows them.
std::string effectiveRateText(float hz);
std::string quantBitsText(float bits);
std::string diveShiftText(float semitones);
std::string plungeText(float semitones, float depth);

// The scope point of a ring value: the value clamped to -1.1..1.1 around the zero line at y 141.
constexpr float kScopeZeroY = 141.0f;
constexpr float kScopeGain = 44.0f;
float scopeY(float value);

} // namespace tavren
