// Milliseconds for time-outs and local time for the texts and file names the plug-in writes.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace tavren::platform {

// Milliseconds from an arbitrary start; never goes backwards.
std::uint64_t tickMilliseconds();

// Broken-down local time of t; false when the conversion fails.
bool localTime(std::time_t t, std::tm& out);

// Broken-down UTC time of t; false when the conversion fails.
bool utcTime(std::time_t t, std::tm& out);

} // namespace tavren::platform
