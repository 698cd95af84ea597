// The whole savable state as one line of ASCII: "TAVRENGRIND_V1:<program>:" and the 26 values,
// each printed "%.6f," as in the C locale, whatever the host's locale. The host keeps it in its
// project and the crash vault keeps it on disk.
#pragma once

#include "dsp/params.h"

#include <cstddef>
#include <string>

namespace tavren {

constexpr const char* kChunkPrefix = "TAVRENGRIND_V1:";
constexpr std::size_t kChunkPrefixLength = 15;

std::string buildChunk(int currentProgram, const ParamValues& params);

// Reads at most count bytes of text; the end of those bytes is the end of the text. False, with
// nothing changed, for a wrong prefix. Damage after the prefix is tolerated: an unusable program
// number is ignored, missing values keep theirs, unreadable values become 0.
bool applyChunk(const char* bytes, std::size_t count, int programCount, int& currentProgram,
                ParamValues& params);

} // namespace tavren
