// The geometry of the plug-in's own message box, in pixels: the icon at the top-left, the text
// beside it, the buttons in a row at the bottom right (Yes, No, Cancel from the left).
#pragma once

namespace tavren::window::message_box_layout {

constexpr int kMargin = 16;
constexpr int kIconSize = 32;
constexpr int kTextLeft = kMargin + kIconSize + 14;
constexpr int kLineHeight = 18;
constexpr float kFontSize = 13.0f;
constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 8;
constexpr int kMinWidth = 320;
constexpr int kMaxTextWidth = 640;

// The left edge of button i of count in a box of the width.
constexpr int buttonLeft(int width, int i, int count) {
    return width - kMargin - (count - i) * kButtonWidth - (count - 1 - i) * kButtonGap;
}

// The box's height for a text of the height.
constexpr int boxHeight(int textHeight) {
    const int top = textHeight > kIconSize ? textHeight : kIconSize;
    return kMargin + top + kMargin + kButtonHeight + kMargin;
}

constexpr int buttonTop(int height) {
    return height - kMargin - kButtonHeight;
}

} // namespace tavren::window::message_box_layout
