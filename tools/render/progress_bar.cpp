/*
 * Redraws one console line in place: a carriage return moves back to its start, and the percentage
 * drawn last decides whether update draws again and whether finish has a line to clear.
 */
#include "tools/render/progress_bar.h"

#include <cstdio>

namespace tavren::render {

namespace {

constexpr int kWidth = 40;

} // namespace

void ProgressBar::update(std::int64_t done) {
    if (!enabled_) return;
    const int percent = static_cast<int>(done * 100 / total_);
    if (percent == shownPercent_) return;
    shownPercent_ = percent;
    char bar[kWidth + 1];
    const int filled = percent * kWidth / 100;
    for (int i = 0; i < kWidth; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = '\0';
    std::fprintf(stderr, "\r  [%s] %3d%%", bar, percent);
    std::fflush(stderr);
}

void ProgressBar::finish() {
    if (!enabled_ || shownPercent_ < 0) return;
    // The drawn line is 49 characters wide, so 52 blanks cover it.
    std::fprintf(stderr, "\r%*s\r", kWidth + 12, "");
    std::fflush(stderr);
    shownPercent_ = -1;
}

} // namespace tavren::render
