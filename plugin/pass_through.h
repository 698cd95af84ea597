// The block a host gets while the engine is out of the way (the shield holds, or the engine
// faulted inside this block): its input untouched on the outputs, or silence without input.
#pragma once

#include <cstdint>

namespace tavren {

// inputCount and outputCount are the channels the host's arrays hold; a missing second channel
// repeats the first, and in-place buffers are left as they are.
void passThrough(float** inputs, int inputCount, float** outputs, int outputCount,
                 std::int32_t frames);

} // namespace tavren
