// A one-line progress bar on the error stream, redrawn when the whole percentage changes.
#pragma once

#include <cstdint>

namespace tavren::render {

class ProgressBar {
public:
    // A disabled bar draws nothing.
    ProgressBar(std::int64_t total, bool enabled) : total_(total), enabled_(enabled && total > 0) {}
    ~ProgressBar() { finish(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(std::int64_t done);
    // Clears the line, so that what follows starts at its beginning.
    void finish();

private:
    std::int64_t total_;
    bool enabled_;
    int shownPercent_ = -1;
};

} // namespace tavren::render
