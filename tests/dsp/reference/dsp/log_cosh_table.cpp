#include "dsp/log_cosh_table.h"

#include <cmath>

namespace tavren {

namespace {

LogCoshTable buildLogCoshTable() {
    constexpr double kLn2 = 0.69314718055994530942;
    LogCoshTable table;
    for (int i = 0; i <= LogCoshTable::kLastPoint; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double x = static_cast<double>(i) * LogCoshTable::kSpacing;
        // log1p form: cosh overflows long before the grid ends, this never does.
        LogCoshTable::Point& pt = table.points[k];
        pt.logCosh = std::log1p(std::exp(-2.0 * x)) + x - kLn2;
        pt.tanh = std::tanh(x);
        pt.halfSech2 = (1.0 - pt.tanh * pt.tanh) * 0.5;
    }
    return table;
}

} // namespace

const LogCoshTable& logCoshTable() {
    // Function-local static: a thread-safe one-time build; concurrent first users wait for it.
    static const LogCoshTable table = buildLogCoshTable();
    return table;
}

} // namespace tavren
