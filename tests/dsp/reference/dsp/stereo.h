// One stereo sample pair, left in [0] and right in [1]; every per-channel stage loops over it.
#pragma once

#include <array>

namespace tavren {

using Stereo = std::array<float, 2>;
constexpr int kChannels = 2;

} // namespace tavren
