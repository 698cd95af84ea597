// log(cosh(x)) by a second-order expansion around the nearest point of a shared table; the soft
// clipper evaluates it twice per call.
#pragma once

#include <array>
#include <cstddef>

namespace tavren {

struct LogCoshTable {
    static constexpr int kLastPoint = 512;
    static constexpr double kSpacing = 0.01953125; // 1 / 51.2: the grid covers 0 to 10
    static constexpr double kPointsPerUnit = 51.2;

    // The three values of one grid point side by side: one lookup touches one cache line.
    struct Point {
        double logCosh;   // L[i] = log(cosh(xi))
        double tanh;      // T[i] = tanh(xi), the first derivative
        double halfSech2; // H[i] = (1 - T[i]^2) / 2, half the second
    };
    std::array<Point, kLastPoint + 1> points{};
};

// Built once per process on first use, shared by every instance, immutable afterwards.
const LogCoshTable& logCoshTable();

inline double logCosh(const LogCoshTable& table, double x) noexcept {
    constexpr double kLn2 = 0.69314718055994530942;
    const double a = x < 0.0 ? -x : x;
    if (a >= 10.0) return a - kLn2;
    const auto i = static_cast<int>(a * LogCoshTable::kPointsPerUnit + 0.5);
    const double d = a - static_cast<double>(i) * LogCoshTable::kSpacing;
    const LogCoshTable::Point& pt = table.points[static_cast<std::size_t>(i)];
    return pt.logCosh + pt.tanh * d + pt.halfSech2 * d * d;
}

inline double logCosh(double x) noexcept {
    return logCosh(logCoshTable(), x);
}

} // namespace tavren
