#include "shield/fault_log.h"

#include "platform/paths.h"
#include "product/product_names.h"

#include <atomic>
#include <cstddef>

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

constexpr std::size_t kEntryCapacity = 1024;

// The writer may run inside a signal handler, so everything it needs lives here, built in place
// and shared by the whole process; the busy flag gives it to one writer at a time.
std::atomic<bool> logBusy{false};
char roamingFolder[platform::kFaultPathCapacity];
char productFolder[platform::kFaultPathCapacity];
char reportsFolder[platform::kFaultPathCapacity];
char logPath[platform::kFaultPathCapacity];
char entry[kEntryCapacity];

// Bounded text building without the C library's formatting, which is not safe in a handler.
class FixedText {
public:
    FixedText(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {
        buffer_[0] = '\0';
    }
    bool fits() const { return fits_; }
    std::size_t length() const { return length_; }

    FixedText& add(const char* text) {
        for (; *text != '\0'; ++text)
            addChar(*text);
        return *this;
    }
    FixedText& addChar(char c) {
        if (length_ + 1 >= capacity_) {
            fits_ = false;
            return *this;
        }
        buffer_[length_++] = c;
        buffer_[length_] = '\0';
        return *this;
    }
    FixedText& addDecimal(std::uint64_t value, int minDigits = 1) {
        return addDigits(value, 10, minDigits);
    }
    FixedText& addHex(std::uint64_t value, int minDigits = 1) {
        return addDigits(value, 16, minDigits);
    }
    FixedText& addPathPart(const char* name) {
        if (length_ > 0 && buffer_[length_ - 1] != '/' && buffer_[length_ - 1] != '\\')
            addChar(platform::pathSeparator());
        return add(name);
    }

private:
    // value in base (up to 16, upper-case digits), padded with leading zeros to minDigits.
    FixedText& addDigits(std::uint64_t value, unsigned base, int minDigits) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        char digits[64];
        int count = 0;
        do {
            digits[count++] = kDigits[value % base];
            value /= base;
        } while (value != 0);
        for (int pad = count; pad < minDigits; ++pad)
            addChar('0');
        while (count > 0)
            addChar(digits[--count]);
        return *this;
    }

    char* buffer_;
    std::size_t capacity_;
    std::size_t length_ = 0;
    bool fits_ = true;
};

bool buildPath(char* buffer, const char* base, const char* name) {
    FixedText path(buffer, platform::kFaultPathCapacity);
    path.add(base).addPathPart(name);
    return path.fits();
}

struct EntryRequest {
    const char* component;
    const FaultRecord* fault;
};

// "%Y-%m-%d %H:%M:%S" in local time; empty when the clock cannot say.
void addLocalTime(FixedText& text) {
    platform::FaultTime now;
    if (!platform::faultLocalTime(now)) return;
    text.addDecimal(static_cast<std::uint64_t>(now.year), 4).addChar('-');
    text.addDecimal(static_cast<std::uint64_t>(now.month), 2).addChar('-');
    text.addDecimal(static_cast<std::uint64_t>(now.day), 2).addChar(' ');
    text.addDecimal(static_cast<std::uint64_t>(now.hour), 2).addChar(':');
    text.addDecimal(static_cast<std::uint64_t>(now.minute), 2).addChar(':');
    text.addDecimal(static_cast<std::uint64_t>(now.second), 2);
}

void writeEntry(void* context) {
    const auto& request = *static_cast<const EntryRequest*>(context);
    // A path that does not fit is not written to: the entry is lost.
    if (!platform::faultRoamingFolder(roamingFolder, sizeof(roamingFolder))) return;
    if (!buildPath(productFolder, roamingFolder, product::kVendorFolder) ||
        !buildPath(reportsFolder, productFolder, "CrashReports") ||
        !buildPath(logPath, reportsFolder, "host_shield_log.txt"))
        return;
    platform::faultCreateFolder(productFolder);
    platform::faultCreateFolder(reportsFolder);

    const char* end = platform::kTextLineEnd;
    const FaultRecord& fault = *request.fault;
    FixedText text(entry, sizeof(entry));
    text.addChar('[');
    addLocalTime(text);
    text.add("] [TAVREN HOST SHIELD ACTIVE]").add(end);
    text.add("  Plugin:    TavrenGrind").add(end);
    text.add("  Component: ")
        .add(request.component != nullptr ? request.component : "Unknown")
        .add(end);
    text.add("  Exception: ").add(exceptionText(fault.code)).add(end);
    text.add("  Address:   0x").addHex(fault.address, 16).add(end);
    text.add("  Thread ID: ").addDecimal(fault.threadId).add(" (0x").addHex(fault.threadId);
    text.add(")").add(end);
    text.add("  Action:    DAW SHIELDED. Auto-bypassed cleanly without host crash.").add(end);
    text.add(end);
    // One write of the whole entry: it lands in one piece or not at all.
    if (text.fits()) platform::faultAppendFile(logPath, entry, text.length());
}

} // namespace

const char* exceptionText(std::uint32_t code) {
    for (const CodeText& item : kCodeTexts)
        if (item.code == code) return item.text;
    return "UNKNOWN_EXCEPTION";
}

void logFault(const char* component, const FaultRecord* fault) noexcept {
    if (fault == nullptr) return;
    if (logBusy.exchange(true, std::memory_order_acquire)) return;
    EntryRequest request{component, fault};
    // A fault inside the writer ends here: the entry is lost, the flag is released and the
    // caller's own handling goes on.
    platform::runGuarded(nullptr, &writeEntry, &request, nullptr);
    logBusy.store(false, std::memory_order_release);
}

void reportFault(const char* component, const FaultRecord& fault) noexcept {
    logFault(component, &fault);
}

} // namespace tavren::shield
