/*
 * Writes numbers with std::to_chars into a stack scratch, then appends them through text(), which
 * alone cuts at the capacity.
 */
#include "platform/number_text.h"

#include <charconv>
#include <cmath>

namespace tavren {

namespace {

// Enough for any double in fixed notation with the few decimals the plug-in asks for.
constexpr std::size_t kNumberScratch = 400;

} // namespace

NumberText::NumberText(char* buffer, std::size_t capacity) noexcept
    : buffer_(buffer), capacity_(capacity) {
    if (capacity_ > 0) buffer_[0] = '\0';
}

NumberText& NumberText::text(const char* piece) noexcept {
    if (capacity_ == 0) return *this;
    // One place stays kept for the zero: capacity 4 takes "abc" of "abcd".
    for (; *piece != '\0' && length_ + 1 < capacity_; ++piece)
        buffer_[length_++] = *piece;
    buffer_[length_] = '\0';
    return *this;
}

NumberText& NumberText::fixed(double value, int decimals, bool plusSign) noexcept {
    char scratch[kNumberScratch];
    char* first = scratch;
    // The sign bit decides, so 0.0 gets a '+' while -0.0 keeps the '-' that to_chars writes.
    if (plusSign && !std::signbit(value)) *first++ = '+';
    const auto written = std::to_chars(first, scratch + sizeof(scratch) - 1, value,
                                       std::chars_format::fixed, decimals);
    // A number too long for the scratch becomes "0", without the '+'.
    if (written.ec != std::errc()) return text("0");
    *written.ptr = '\0';
    return text(scratch);
}

NumberText& NumberText::integer(long long value) noexcept {
    char scratch[32];
    const auto written = std::to_chars(scratch, scratch + sizeof(scratch) - 1, value);
    *written.ptr = '\0';
    return text(scratch);
}

} // namespace tavren
