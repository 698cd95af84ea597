// The fault log: one seven-line entry per fault a guard caught.
#pragma once

#include "platform/guard.h"

#include <cstdint>

namespace tavren::shield {

using FaultRecord = platform::FaultRecord;
constexpr std::uint32_t kCppExceptionCode = platform::kCppExceptionCode;

// The exception text of the log for a code, e.g. "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)".
const char* exceptionText(std::uint32_t code);

// Appends one entry for fault under component ("Unknown" when null). A null fault is ignored;
// a second fault while an entry is being written is dropped rather than waited for. Safe to call
// from a fault handler: it allocates nothing and a fault inside it is discarded.
void logFault(const char* component, const FaultRecord* fault) noexcept;

// The guards' report: logs the fault.
void reportFault(const char* component, const FaultRecord& fault) noexcept;

} // namespace tavren::shield
