/*
 * Copies the first two input channels to the outputs or fills these with silence, comparing
 * pointers so that a shared or in-place buffer is not written needlessly.
 */
#include "plugin/pass_through.h"

#include <cstddef>
#include <cstring>

namespace tavren {

void passThrough(float** inputs, int inputCount, float** outputs, int outputCount,
                 std::int32_t frames) {
    if (outputs == nullptr || outputCount <= 0 || frames <= 0) return;
    float* out0 = outputs[0];
    float* out1 = out0;
    if (outputCount >= 2 && outputs[1] != nullptr) out1 = outputs[1];
    const auto bytes = static_cast<std::size_t>(frames) * sizeof(float);
    if (inputs != nullptr && inputCount >= 1 && inputs[0] != nullptr) {
        const float* in0 = inputs[0];
        const float* in1 = in0;
        if (inputCount >= 2 && inputs[1] != nullptr) in1 = inputs[1];
        if (out0 != nullptr && out0 != in0) std::memmove(out0, in0, bytes);
        // With a single output out1 equals out0, and this test keeps the second input from
        // overwriting the first.
        if (out1 != nullptr && in1 != nullptr && out1 != in1 && out1 != out0)
            std::memmove(out1, in1, bytes);
        return;
    }
    if (out0 != nullptr) std::memset(out0, 0, bytes);
    if (out1 != nullptr && out1 != out0) std::memset(out1, 0, bytes);
}

} // namespace tavren
