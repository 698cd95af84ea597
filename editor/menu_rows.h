// A drawn pop-up menu's rows: their geometry, the row under a point and what the pointer and the
// arrow keys do to the highlighted row. The same on every system, whatever window shows it.
#pragma once

#include "platform/window.h"

namespace tavren {

struct MenuRows {
    int width = 0;
    int rowHeight = 0;
    int rowCount = 0;
    int padding = 0; // above the first row and below the last
    int hover = -1;  // the highlighted row, -1 for none

    int height() const { return rowCount * rowHeight + 2 * padding; }
    bool contains(int x, int y) const { return x >= 0 && x < width && y >= 0 && y < height(); }
    // The row at the point (menu pixels), -1 outside the rows (the padding included).
    int rowAt(int x, int y) const {
        if (rowHeight < 1 || x < 0 || x >= width || y < padding) return -1;
        const int row = (y - padding) / rowHeight;
        return row < rowCount ? row : -1;
    }

    // The pointer highlights the row under it; a release on a row chooses it; a press outside
    // the menu closes it without a choice; Up and Down move the highlight round the ends,
    // starting from the first or the last row; Enter chooses the highlighted row; Escape closes.
    window::PopupReply onInput(const window::Event& event);
};

} // namespace tavren
