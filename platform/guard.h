// Running a call so that a processor fault or a language exception inside it becomes a return
// with a fault record, and the few file and clock operations that a fault handler may still use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavren::platform {

// Exception codes in the Windows numbering, which the fault log speaks on every system.
constexpr std::uint32_t kAccessViolationCode = 0xC0000005u;
constexpr std::uint32_t kStackOverflowCode = 0xC00000FDu;
constexpr std::uint32_t kCppExceptionCode = 0xE06D7363u;

struct FaultRecord {
    std::uint32_t code = 0;     // Windows exception code
    std::uintptr_t address = 0; // instruction at which it was raised; 0 for a language exception
    std::uint64_t threadId = 0; // the faulting thread
};

using GuardBody = void (*)(void* context);
// Called on the faulting thread before its stack is given up. A fault inside it is discarded.
using FaultReport = void (*)(const char* component, const FaultRecord& fault);

// Runs body(context). True when it ran to its end; false after a fault, which report (when not
// null) was told about first. Guards nest; the innermost one catches. No destructor runs in the
// frames a fault abandons; the floating-point environment of the guard's caller is restored.
// The first call on a thread prepares that thread (see the implementations for what it
// allocates); later calls allocate nothing.
bool runGuarded(const char* component, GuardBody body, void* context, FaultReport report) noexcept;

// The system's identifier of the calling thread.
std::uint64_t currentThreadId() noexcept;

// What the fault log may call from inside a fault handler: no allocation, no locks of its own.
#ifdef _WIN32
constexpr std::size_t kFaultPathCapacity = 260;
constexpr const char* kTextLineEnd = "\r\n";
#else
constexpr std::size_t kFaultPathCapacity = 4096;
constexpr const char* kTextLineEnd = "\n";
#endif

struct FaultTime {
    int year = 0;
    int month = 0; // 1..12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The per-user roaming folder (the same rule as roamingFolder()) copied into buffer; false when
// the environment names none or it does not fit.
bool faultRoamingFolder(char* buffer, std::size_t capacity) noexcept;
void faultCreateFolder(const char* path) noexcept;
// Appends count bytes in one write; false when the file cannot be opened.
bool faultAppendFile(const char* path, const char* bytes, std::size_t count) noexcept;
bool faultLocalTime(FaultTime& out) noexcept;

} // namespace tavren::platform
