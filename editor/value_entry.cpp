/*
 * Builds a number from single key presses for one armed parameter. Windows key codes are
 * translated to characters and go through keyChar, so both inputs obey the same rules. keyChar
 * keeps the text in a form that value() can parse, and its result tells the caller whether to
 * apply the text; committing neither clears nor disarms the entry.
 */
#include "editor/value_entry.h"

#include <charconv>
#include <cmath>

namespace tavren {

namespace {

constexpr int kBackspace = 8;
constexpr int kLineFeed = 10;
constexpr int kCarriageReturn = 13;
constexpr int kEscape = 27;

bool isSign(char c) {
    return c == '+' || c == '-';
}

} // namespace

void ValueEntry::arm(int index) {
    paramIndex = index;
    clearText();
}

void ValueEntry::disarm() {
    paramIndex = -1;
    clearText();
}

void ValueEntry::clearText() {
    text.clear();
    // Zero stands for no key yet, and expire() leaves such an entry alone.
    lastKeyTick = 0;
}

void ValueEntry::expire(std::uint64_t nowMs) {
    if (!text.empty() && lastKeyTick != 0 && nowMs - lastKeyTick > kExpiryMs) clearText();
}

EntryResult ValueEntry::keyChar(int ch, std::uint64_t nowMs) {
    if (!armed()) return entryIgnored;
    // Expiry comes before the key is looked at, so Enter pressed 9 seconds after the last digit
    // finds no text and is ignored.
    expire(nowMs);
    if (ch == kCarriageReturn || ch == kLineFeed) return text.empty() ? entryIgnored : entryCommit;
    if (ch == kEscape) {
        if (text.empty()) return entryIgnored;
        clearText();
        return entryCancelled;
    }
    if (ch == kBackspace) {
        if (text.empty()) return entryIgnored;
        text.pop_back();
        lastKeyTick = nowMs;
        return entryChanged;
    }
    if (ch >= '0' && ch <= '9') {
        // A digit that no longer fits is swallowed: it is reported as handled but does not renew
        // the key time.
        if (text.size() >= kMaxLength) return entryChanged;
        text.push_back(static_cast<char>(ch));
        lastKeyTick = nowMs;
        return entryChanged;
    }
    if (ch > '9') return entryIgnored;
    // A sign acts on the front wherever it is typed: "12" becomes "-12" with a minus, then "+12"
    // with a plus. A full text without a sign stays as it is.
    if (ch == '+' || ch == '-') {
        const char sign = static_cast<char>(ch);
        if (text.empty())
            text.push_back(sign);
        else if (isSign(text.front()))
            text.front() = sign;
        else if (text.size() < kMaxLength)
            text.insert(text.begin(), sign);
        lastKeyTick = nowMs;
        return entryChanged;
    }
    if (ch == '.' || ch == ',') {
        if (text.find('.') != std::string::npos || text.size() >= kMaxLength) return entryChanged;
        // A digit is put before a leading point, so "-" followed by a comma reads "-0.".
        if (text.empty() || text == "-" || text == "+") text.push_back('0');
        text.push_back('.');
        lastKeyTick = nowMs;
        return entryChanged;
    }
    return entryIgnored;
}

std::optional<float> ValueEntry::value() const {
    // The text holds only digits, one leading sign and one point, so a locale-free parse is
    // exact; from_chars takes no '+', so a plus sign is skipped first.
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    float parsed = 0.0f;
    const auto result = std::from_chars(first, last, parsed);
    // A lone sign fails to parse and gives no value, while "5." gives 5.
    if (result.ec != std::errc() || result.ptr == first || !std::isfinite(parsed)) return {};
    return parsed;
}

EntryResult ValueEntry::keyWindows(int virtualKey, std::uint64_t nowMs) {
    if (!armed()) return entryIgnored;
    switch (virtualKey) {
    case 0x08: // VK_BACK
        return keyChar(kBackspace, nowMs);
    case 0x0D: // VK_RETURN
        return keyChar(kCarriageReturn, nowMs);
    case 0x1B: // VK_ESCAPE
        return keyChar(kEscape, nowMs);
    case 0x6B: // VK_ADD
    case 0xBB: // VK_OEM_PLUS
        return keyChar('+', nowMs);
    case 0x6D: // VK_SUBTRACT
    case 0xBD: // VK_OEM_MINUS
        return keyChar('-', nowMs);
    case 0x6C: // VK_SEPARATOR
    case 0x6E: // VK_DECIMAL
    case 0xBC: // VK_OEM_COMMA
    case 0xBE: // VK_OEM_PERIOD
        return keyChar('.', nowMs);
    default:
        break;
    }
    // The codes of the digit row equal the characters '0' to '9'; those of the number pad are
    // shifted, so 0x65 becomes '5'.
    if (virtualKey >= 0x30 && virtualKey <= 0x39) return keyChar(virtualKey, nowMs);
    if (virtualKey >= 0x60 && virtualKey <= 0x69) return keyChar('0' + (virtualKey - 0x60), nowMs);
    return entryIgnored;
}

} // namespace tavren
