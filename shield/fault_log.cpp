#include "shield/fault_log.h"

#include "platform/clock.h"
#include "platform/paths.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <string>

namespace tavren::shield {

namespace {

struct CodeText {
    std::uint32_t code;
    const char* text;
};

constexpr CodeText kCodeTexts[] = {
    {0x80000002u, "0x80000002 (DATATYPE_MISALIGNMENT)"},
    {0x80000003u, "0x80000003 (BREAKPOINT)"},
    {0x80000004u, "0x80000004 (SINGLE_STEP)"},
    {0xC0000005u, "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)"},
    {0xC0000006u, "0xC0000006 (IN_PAGE_ERROR)"},
    {0xC000001Du, "0xC000001D (ILLEGAL_INSTRUCTION)"},
    {0xC0000025u, "0xC0000025 (NONCONTINUABLE_EXCEPTION)"},
    {0xC000008Cu, "0xC000008C (ARRAY_BOUNDS_EXCEEDED)"},
    {0xC000008Du, "0xC000008D (FLT_DENORMAL_OPERAND)"},
    {0xC000008Eu, "0xC000008E (FLT_DIVIDE_BY_ZERO)"},
    {0xC000008Fu, "0xC000008F (FLT_INEXACT_RESULT)"},
    {0xC0000090u, "0xC0000090 (FLT_INVALID_OPERATION)"},
    {0xC0000091u, "0xC0000091 (FLT_OVERFLOW)"},
    {0xC0000092u, "0xC0000092 (FLT_STACK_CHECK)"},
    {0xC0000093u, "0xC0000093 (FLT_UNDERFLOW)"},
    {0xC0000094u, "0xC0000094 (INT_DIVIDE_BY_ZERO)"},
    {0xC0000095u, "0xC0000095 (INT_OVERFLOW)"},
    {0xC0000096u, "0xC0000096 (PRIV_INSTRUCTION)"},
    {0xC00000FDu, "0xC00000FD (STACK_OVERFLOW)"},
    {0xE06D7363u, "0xE06D7363 (CPP_EXCEPTION)"},
};

std::atomic<bool> logBusy{false};

} // namespace

const char* exceptionText(std::uint32_t code) {
    for (const CodeText& entry : kCodeTexts)
        if (entry.code == code) return entry.text;
    return "UNKNOWN_EXCEPTION";
}

void logFault(const char* component, const FaultRecord* fault) {
    if (fault == nullptr) return;
    if (logBusy.exchange(true)) return;
    const std::string roaming = platform::roamingFolder();
    if (!roaming.empty()) {
        const std::string product = platform::joinPath(roaming, "TavrenAudio");
        const std::string reports = platform::joinPath(product, "CrashReports");
        platform::createFolder(product);
        platform::createFolder(reports);
        const std::string path = platform::joinPath(reports, "host_shield_log.txt");
        if (std::FILE* file = std::fopen(path.c_str(), "a")) {
            char when[32] = "";
            std::tm local{};
            if (platform::localTime(std::time(nullptr), local))
                std::strftime(when, sizeof(when), "%Y-%m-%d %H:%M:%S", &local);
            std::fprintf(file,
                         "[%s] [TAVREN HOST SHIELD ACTIVE]\n"
                         "  Plugin:    %s\n"
                         "  Component: %s\n"
                         "  Exception: %s\n"
                         "  Address:   0x%016" PRIXPTR "\n"
                         "  Thread ID: %" PRIu64 " (0x%" PRIX64 ")\n"
                         "  Action:    DAW SHIELDED. Auto-bypassed cleanly without host crash.\n\n",
                         when, "TavrenGrind", component != nullptr ? component : "Unknown",
                         exceptionText(fault->code), fault->address, fault->threadId,
                         fault->threadId);
            std::fclose(file);
        }
    }
    logBusy.store(false);
}

} // namespace tavren::shield
