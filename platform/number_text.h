// Numbers written as text the same way whatever locale the host process runs in: digits, a
// period before the decimals, a minus sign for negatives. Hosts with a German or French
// LC_NUMERIC would otherwise turn every saved value's period into a comma.
#pragma once

#include <cstddef>

namespace tavren {

// A fixed-size text being filled from the front; pieces that do not fit are cut, and the text
// always ends with a zero.
class NumberText {
public:
    NumberText(char* buffer, std::size_t capacity) noexcept;

    // Appends characters up to the capacity.
    NumberText& text(const char* piece) noexcept;
    // Appends value with the given count of decimals, rounded as the C library's "%.*f" rounds
    // in the C locale; with plusSign, a value that is not negative gets a '+' first ("%+.*f").
    NumberText& fixed(double value, int decimals, bool plusSign = false) noexcept;
    NumberText& integer(long long value) noexcept;

    std::size_t length() const noexcept { return length_; }

private:
    char* buffer_;
    std::size_t capacity_;
    std::size_t length_ = 0;
};

} // namespace tavren
