// The program list that opens below the program name button: one row per program, a check mark
// on the current one, drawn with the editor's drawing kit in a popup window of its own.
#include "editor/draw_kit.h"
#include "editor/editor_layout.h"
#include "editor/editor_window.h"
#include "editor/palette.h"

namespace tavren {

namespace {

constexpr int kMenuWidth = 236;
// Drawing and hit testing both depend on this height and on the padding: drawMenu uses them
// directly, and showProgramMenu passes them to MenuRows.
constexpr int kRowHeight = 18;
constexpr int kMenuPadding = 3;
constexpr int kAnchorGap = 2; // below the name button
constexpr float kTextLeft = 24.0f;
constexpr float kMenuFontSize = 9.0f;

void drawCheckMark(gfx::DrawContext& dc, float x, float y, gfx::Argb colour) {
    const gfx::Pen pen = gfx::Pen::solid(colour, 1.6f, true);
    dc.drawLine({x, y + 4.5f}, {x + 3.5f, y + 8.0f}, pen);
    dc.drawLine({x + 3.5f, y + 8.0f}, {x + 10.0f, y}, pen);
}

// Paints the whole menu anew on each call, from the host's program list and the highlighted row;
// nothing is kept between calls.
void drawMenu(const EditorHost& host, gfx::Layer& layer, int hoverItem) {
    gfx::DrawContext dc(layer);
    if (!dc.valid()) return;
    const auto width = static_cast<float>(layer.width());
    const auto height = static_cast<float>(layer.height());
    dc.clear(0xFF0C121C);
    // The half-pixel inset centres the one-pixel line on the outermost pixels.
    dc.strokeRect({0.5f, 0.5f, width - 1.0f, height - 1.0f},
                  gfx::Pen::solid(palette::insetOutline, 1.0f));
    const FontRecord regular = createFont("Segoe UI", kMenuFontSize, fontRegular);
    const FontRecord bold = createFont("Segoe UI", kMenuFontSize, fontBold);
    const int current = host.currentProgram();
    for (int i = 0; i < host.programCount(); ++i) {
        // Row 2 starts at 3 + 2 * 18 = 39, the same place MenuRows::rowAt assigns to it.
        const float top = static_cast<float>(kMenuPadding + i * kRowHeight);
        const bool isCurrent = i == current;
        // The highlight is painted before the check mark and the text, and stops one pixel short
        // of each side to spare the outline.
        if (i == hoverItem)
            dc.fillRect({1.0f, top, width - 2.0f, static_cast<float>(kRowHeight)},
                        gfx::Brush::solid(0xFF1C3A52));
        if (isCurrent) drawCheckMark(dc, 8.0f, top + 4.5f, palette::amberBright);
        drawTextInRect(dc, gfx::widenBytes(host.programName(i)),
                       isCurrent ? bold.font : regular.font,
                       isCurrent ? palette::amberBright : 0xFFE0EAF6,
                       {kTextLeft, top, width - kTextLeft - 6.0f, static_cast<float>(kRowHeight)},
                       gfx::Align::nearEdge);
    }
}

} // namespace

// The popup calls plain function pointers, so the editor comes back as the context pointer set in
// showProgramMenu; self must be an EditorWindow.
void EditorWindow::drawProgramMenu(void* self, gfx::Layer& layer) {
    const auto* editor = static_cast<const EditorWindow*>(self);
    drawMenu(editor->host_, layer, editor->programRows_.hover);
}

window::PopupReply EditorWindow::programMenuInput(void* self, const window::Event& event) {
    return static_cast<EditorWindow*>(self)->programRows_.onInput(event);
}

void EditorWindow::showProgramMenu() {
    const int n = host_.programCount();
    // Returning before programRows_ is replaced keeps the rows of a menu that is already open
    // intact.
    if (!window::alive(window_) || window::popupOpen(window_) || n < 1) return;
    // Each opening starts with no row highlighted.
    programRows_ = MenuRows{kMenuWidth, kRowHeight, n, kMenuPadding, -1};
    window::PopupMenu menu;
    // The anchor is converted from layout units to window pixels: a button bottom of 40 at scale
    // 1.5 gives (40 + 2) * 1.5 = 63.
    menu.x = static_cast<int>(static_cast<float>(layout::presetNameRect.left) * state.uiScale);
    menu.y = static_cast<int>(static_cast<float>(layout::presetNameRect.bottom + kAnchorGap) *
                              state.uiScale);
    menu.width = programRows_.width;
    menu.height = programRows_.height();
    menu.draw = &EditorWindow::drawProgramMenu;
    menu.input = &EditorWindow::programMenuInput;
    // A borrowed pointer: the editor has to outlive the popup.
    menu.context = this;
    window::openPopupMenu(window_, menu);
}

void EditorWindow::onProgramChosen(int chosen) {
    // A menu closed without a choice reports -1, which ends here and leaves the program as it is.
    if (chosen < 0 || chosen >= host_.programCount()) return;
    // The program is set first, because the announcement, the stored session and the refresh that
    // follow are all meant to reflect its values.
    host_.setProgram(chosen);
    // Unlike the program arrows, a choice here tells the host every value it loaded.
    host_.announceParameters();
    host_.storeSession();
    refresh();
}

} // namespace tavren
