/*
 * Turns the window's events into replies that keep the pop-up open, redraw it or close it with a
 * choice. The highlighted row is the only state it changes, and pointer and keys share it, so
 * Enter takes the row the pointer last highlighted.
 */
#include "editor/menu_rows.h"

namespace tavren {

namespace {

constexpr int kKeyReturn = 0x0D; // the virtual-key codes the window reports
constexpr int kKeyEscape = 0x1B;
constexpr int kKeyUp = 0x26;
constexpr int kKeyDown = 0x28;

window::PopupReply closeWith(int choice) {
    window::PopupReply reply;
    reply.close = true;
    reply.choice = choice;
    return reply;
}

} // namespace

window::PopupReply MenuRows::onInput(const window::Event& event) {
    window::PopupReply reply;
    const int before = hover;
    switch (event.kind) {
    case window::EventKind::mouseMove:
        hover = rowAt(event.x, event.y);
        break;
    case window::EventKind::mouseDown:
    case window::EventKind::rightDown:
    case window::EventKind::doubleClick:
        // A press inside only waits: the choice is made on release.
        if (!contains(event.x, event.y)) return closeWith(-1);
        break;
    case window::EventKind::mouseUp: {
        const int row = rowAt(event.x, event.y);
        if (row >= 0) return closeWith(row);
        break;
    }
    case window::EventKind::keyDown:
        if (event.keyCode == kKeyEscape) return closeWith(-1);
        if (event.keyCode == kKeyReturn && hover >= 0) return closeWith(hover);
        // The count is checked before the modulo, which must not divide by zero. With 5 rows, Down
        // from row 4 gives 5 % 5 = 0.
        if (rowCount > 0 && event.keyCode == kKeyDown)
            hover = hover < 0 ? 0 : (hover + 1) % rowCount;
        // Adding rowCount keeps the sum from going negative: with 5 rows, Up from row 0 gives 4 %
        // 5 = 4.
        if (rowCount > 0 && event.keyCode == kKeyUp)
            hover = hover < 0 ? rowCount - 1 : (hover + rowCount - 1) % rowCount;
        break;
    default:
        break;
    }
    reply.redraw = hover != before;
    return reply;
}

} // namespace tavren
