#include "plugin/state_chunk.h"

#include "platform/number_text.h"

#include <charconv>
#include <cstring>

namespace tavren {

namespace {

// White space as the C locale knows it.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* skipSpace(const char* p, const char* end) {
    while (p < end && isSpace(*p))
        ++p;
    return p;
}

// A decimal integer with optional leading white space and sign; false when none starts at p.
bool readInteger(const char* p, const char* end, long long& value) {
    p = skipSpace(p, end);
    if (p < end && *p == '+') ++p;
    const auto result = std::from_chars(p, end, value);
    // A number too large for any program is no program.
    return result.ec == std::errc();
}

// A decimal number with optional leading white space and sign; 0 when none starts at p.
float readNumber(const char* p, const char* end) {
    p = skipSpace(p, end);
    if (p < end && *p == '+') {
        ++p;
        if (p < end && *p == '-') return 0.0f;
    }
    float value = 0.0f;
    const auto result = std::from_chars(p, end, value);
    // Out of a float's range, a number reads as infinite or as zero: both are stored as 0.
    return result.ec == std::errc() ? value : 0.0f;
}

} // namespace

std::string buildChunk(int currentProgram, const ParamValues& params) {
    std::string text;
    char piece[64];
    NumberText(piece, sizeof(piece)).text(kChunkPrefix).integer(currentProgram).text(":");
    text += piece;
    for (int i = 0; i < kParamCount; ++i) {
        NumberText(piece, sizeof(piece))
            .fixed(static_cast<double>(loadParam(params, i)), 6)
            .text(",");
        text += piece;
    }
    return text;
}

bool applyChunk(const char* bytes, std::size_t count, int programCount, int& currentProgram,
                ParamValues& params) {
    if (bytes == nullptr || count < kChunkPrefixLength ||
        std::memcmp(bytes, kChunkPrefix, kChunkPrefixLength) != 0)
        return false;
    const char* const end = bytes + count;
    const char* p = bytes + kChunkPrefixLength;

    long long program = 0;
    if (readInteger(p, end, program) && program >= 0 && program < programCount)
        currentProgram = static_cast<int>(program);

    p = static_cast<const char*>(std::memchr(p, ':', static_cast<std::size_t>(end - p)));
    if (p == nullptr) return true;
    ++p;

    for (int i = 0; i < kParamCount; ++i) {
        if (p >= end) break;
        params[static_cast<std::size_t>(i)].store(sanitizeParam(readNumber(p, end)),
                                                  std::memory_order_relaxed);
        const char* comma =
            static_cast<const char*>(std::memchr(p, ',', static_cast<std::size_t>(end - p)));
        if (comma == nullptr) break;
        p = comma + 1;
    }
    return true;
}

} // namespace tavren
