// The pop-up menu's rows as both systems' menus use them: which row a point hits, and what each
// pointer event and arrow key does to the highlight and the answer.
#include "editor/menu_rows.h"

#include <gtest/gtest.h>

namespace tavren {
namespace {

// Feeds hand-made events straight to a MenuRows value, with no window or display, and checks the
// reply together with the hover row it leaves behind. The tests share one three-row geometry, so
// the expected numbers can be worked out by hand: padding at y 0 to 2, rows starting at 3, 21 and
// 39, and padding again at 57 to 59. A row of -1 means none, both for the highlight and for a
// point that hits nothing.
constexpr int kUp = 0x26, kDown = 0x28, kReturn = 0x0D, kEscape = 0x1B;

MenuRows threeRows(int hover = -1) {
    return MenuRows{100, 18, 3, 3, hover}; // 3 + 3 * 18 + 3 = 60 pixels tall
}

window::Event pointer(window::EventKind kind, int x, int y) {
    window::Event e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    return e;
}

window::Event key(int code) {
    window::Event e;
    e.kind = window::EventKind::keyDown;
    e.keyCode = code;
    return e;
}

TEST(MenuRowsTest, RowsStartBelowThePaddingAndEndAboveIt) {
    const MenuRows rows = threeRows();
    EXPECT_EQ(rows.height(), 60);
    struct Case {
        int x, y, row;
    };
    // The edges are half open: y 20 gives (20 - 3) / 18 = 0 and y 21 gives 1, while x 99 still
    // hits and x 100 does not.
    const Case cases[] = {
        {50, 0, -1}, {50, 2, -1},  {50, 3, 0},    {50, 20, 0},  {50, 21, 1},
        {50, 56, 2}, {50, 57, -1}, {50, 59, -1},  {50, 60, -1}, // the bottom padding is no row
        {0, 30, 1},  {99, 30, 1},  {100, 30, -1}, {-1, 30, -1}, {50, -5, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rows.rowAt(c.x, c.y), c.row) << c.x << "," << c.y;
}

TEST(MenuRowsTest, ArrowKeysWrapRoundAndStartAtEitherEnd) {
    struct Case {
        int hover, keyCode, after;
    };
    // With no highlight, Up must land on the last row; stepping back from -1 and wrapping by three
    // would give row 1 instead.
    const Case cases[] = {
        {-1, kDown, 0}, {-1, kUp, 2}, {0, kDown, 1}, {2, kDown, 0}, {0, kUp, 2}, {1, kUp, 0},
    };
    for (const Case& c : cases) {
        MenuRows rows = threeRows(c.hover);
        const window::PopupReply reply = rows.onInput(key(c.keyCode));
        EXPECT_EQ(rows.hover, c.after) << c.hover << " key " << c.keyCode;
        EXPECT_FALSE(reply.close);
        EXPECT_TRUE(reply.redraw);
    }
}

TEST(MenuRowsTest, WhatClosesTheMenuAndWithWhichAnswer) {
    using K = window::EventKind;
    struct Case {
        const char* name;
        int hover;
        window::Event event;
        bool close;
        int choice;
    };
    // The release chooses, even with no press before it: y 30 gives (30 - 3) / 18 = 1.
    const Case cases[] = {
        {"release on a row", -1, pointer(K::mouseUp, 50, 30), true, 1},
        {"release in the padding", -1, pointer(K::mouseUp, 50, 58), false, -1},
        {"press inside", -1, pointer(K::mouseDown, 50, 30), false, -1},
        {"press outside", -1, pointer(K::mouseDown, 150, 30), true, -1},
        {"right press outside", -1, pointer(K::rightDown, 50, -10), true, -1},
        {"Enter on the highlight", 2, key(kReturn), true, 2},
        {"Enter with no highlight", -1, key(kReturn), false, -1},
        {"Escape", 1, key(kEscape), true, -1},
    };
    for (const Case& c : cases) {
        MenuRows rows = threeRows(c.hover);
        const window::PopupReply reply = rows.onInput(c.event);
        EXPECT_EQ(reply.close, c.close) << c.name;
        // The choice means something only in a closing reply, so the -1 in the other rows is
        // filler.
        if (c.close) {
            EXPECT_EQ(reply.choice, c.choice) << c.name;
        }
    }
}

TEST(MenuRowsTest, ThePointerHighlightsTheRowUnderItAndAsksForADrawOnlyOnAChange) {
    MenuRows rows = threeRows();
    EXPECT_TRUE(rows.onInput(pointer(window::EventKind::mouseMove, 10, 40)).redraw);
    EXPECT_EQ(rows.hover, 2);
    // Both y 40 and y 41 lie in row 2, so nothing changes; y 59 is padding, and losing the
    // highlight counts as a change.
    EXPECT_FALSE(rows.onInput(pointer(window::EventKind::mouseMove, 20, 41)).redraw);
    EXPECT_TRUE(rows.onInput(pointer(window::EventKind::mouseMove, 20, 59)).redraw);
    EXPECT_EQ(rows.hover, -1);
}

} // namespace
} // namespace tavren
