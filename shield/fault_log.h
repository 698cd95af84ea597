// The fault log: one seven-line entry per fault a guard caught.
#pragma once

#include <cstdint>

namespace tavren::shield {

constexpr std::uint32_t kCppExceptionCode = 0xE06D7363u;

struct FaultRecord {
    std::uint32_t code = 0;     // Windows exception code
    std::uintptr_t address = 0; // where it was raised
    std::uint64_t threadId = 0; // the faulting thread
};

// The exception text of the log for a code, e.g. "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)".
const char* exceptionText(std::uint32_t code);

// Appends one entry for fault under component ("Unknown" when null). A null fault is ignored;
// a second fault while an entry is being written is dropped rather than waited for.
void logFault(const char* component, const FaultRecord* fault);

} // namespace tavren::shield
