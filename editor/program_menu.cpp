// The program list that opens below the program name button: one row per program, a check mark
// on the current one, drawn with the editor's drawing kit in a popup window of its own.
#include "editor/draw_kit.h"
#include "editor/editor_layout.h"
#include "editor/editor_window.h"
#include "editor/palette.h"

namespace tavren {

namespace {

constexpr int kMenuWidth = 236;
constexpr int kRowHeight = 18;
constexpr int kMenuPadding = 3;
constexpr int kAnchorGap = 2; // below the name button
constexpr float kTextLeft = 24.0f;
constexpr float kMenuFontSize = 9.0f;

struct MenuPicture {
    const EditorHost* host;
};

void drawCheckMark(gfx::DrawContext& dc, float x, float y, gfx::Argb colour) {
    const gfx::Pen pen = gfx::Pen::solid(colour, 1.6f, true);
    dc.drawLine({x, y + 4.5f}, {x + 3.5f, y + 8.0f}, pen);
    dc.drawLine({x + 3.5f, y + 8.0f}, {x + 10.0f, y}, pen);
}

void drawMenu(void* context, gfx::Layer& layer, int hoverItem) {
    const auto& picture = *static_cast<const MenuPicture*>(context);
    const EditorHost& host = *picture.host;
    gfx::DrawContext dc(layer);
    if (!dc.valid()) return;
    const auto width = static_cast<float>(layer.width());
    const auto height = static_cast<float>(layer.height());
    dc.clear(0xFF0C121C);
    dc.strokeRect({0.5f, 0.5f, width - 1.0f, height - 1.0f},
                  gfx::Pen::solid(palette::insetOutline, 1.0f));
    const FontRecord regular = createFont("Segoe UI", kMenuFontSize, fontRegular);
    const FontRecord bold = createFont("Segoe UI", kMenuFontSize, fontBold);
    const int current = host.currentProgram();
    for (int i = 0; i < host.programCount(); ++i) {
        const float top = static_cast<float>(kMenuPadding + i * kRowHeight);
        const bool isCurrent = i == current;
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

void EditorWindow::showProgramMenu() {
    const int n = host_.programCount();
    if (!window::alive(window_) || n < 1) return;
    MenuPicture picture{&host_};
    window::PopupMenu menu;
    menu.x = static_cast<int>(static_cast<float>(layout::presetNameRect.left) * state.uiScale);
    menu.y = static_cast<int>(static_cast<float>(layout::presetNameRect.bottom + kAnchorGap) *
                              state.uiScale);
    menu.width = kMenuWidth;
    menu.itemHeight = kRowHeight;
    menu.itemCount = n;
    menu.padding = kMenuPadding;
    menu.draw = &drawMenu;
    menu.context = &picture;
    const int chosen = window::trackPopupMenu(window_, menu);
    if (chosen < 0 || chosen >= n) return;
    host_.setProgram(chosen);
    // Unlike the program arrows, a choice here tells the host every value it loaded.
    host_.announceParameters();
    host_.storeSession();
    refresh();
}

} // namespace tavren
