/*
 * Drives a value entry, the short text a user types for a knob, through the three ways a key can
 * reach it: a character, a host key turned into a character by hostKey, and a Windows virtual key.
 * Most tests arm an entry, feed it keys with made-up millisecond times, then compare the text and
 * the result of a key. An entry has to be armed before it takes a key, and time moves only through
 * the numbers passed in, so the expiry tests need no waiting. The last two tests also check the
 * number the text stands for.
 */
#include "editor/value_entry.h"
#include "vst_shell/host_keys.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

namespace tavren {
namespace {

// A key as the VST 2.4 shell hands it on from effEditKeyDown; a key that stands for no
// character never reaches the entry.
EntryResult hostKey(ValueEntry& entry, int ch, vst::intptr virtualKey, std::uint64_t nowMs) {
    const int character = hostKeyCharacter(ch, virtualKey);
    // Zero marks a key without a character, and it gives the same result as a character the entry
    // has no use for, so callers need not tell the two apart.
    return character != 0 ? entry.keyChar(character, nowMs) : entryIgnored;
}

struct KeyCase {
    const char* name;
    std::string keys; // characters typed, one at a time
    std::string text; // the entry's text afterwards
    EntryResult last; // the result of the last key
};

TEST(ValueEntry, CharacterRules) {
    // entryChanged also comes back for a key that was taken but left the text alone. The eleventh
    // digit of "12345678901" is dropped, yet the result is entryChanged, not entryIgnored. The
    // limit of ten counts the sign too: "1234567890-" would need eleven characters and is refused,
    // while "-123456789+" only swaps its first character and stays at ten.
    const std::vector<KeyCase> cases = {
        {"digits", "123", "123", entryChanged},
        {"point first", ".", "0.", entryChanged},
        {"minus then point", "-.", "-0.", entryChanged},
        {"plus then point", "+.", "+0.", entryChanged},
        {"sign replaces sign", "-3+", "+3", entryChanged},
        {"sign goes in front", "12-", "-12", entryChanged},
        {"second point swallowed", "1.2.", "1.2", entryChanged},
        {"full text", "1234567890", "1234567890", entryChanged},
        {"eleventh digit refused", "12345678901", "1234567890", entryChanged},
        {"sign refused at ten", "1234567890-", "1234567890", entryChanged},
        {"sign replaced at ten", "-123456789+", "+123456789", entryChanged},
        {"point refused at ten", "1234567890.", "1234567890", entryChanged},
        {"backspace", "12\b", "1", entryChanged},
        {"backspace on empty", "\b", "", entryIgnored},
        {"escape with text", "12\x1b", "", entryCancelled},
        {"escape on empty", "\x1b", "", entryIgnored},
        {"return on empty", "\r", "", entryIgnored},
        {"return with text", "5\r", "5", entryCommit},
        {"line feed with text", "5\n", "5", entryCommit},
        {"letters ignored", "a", "", entryIgnored},
        {"colon ignored", ":", "", entryIgnored},
        {"comma as the point", "2,5", "2.5", entryChanged},
        {"comma first", ",", "0.", entryChanged},
        {"comma after a point swallowed", "1.2,", "1.2", entryChanged},
        {"space ignored", " ", "", entryIgnored},
        {"typed minus 12.5", "-12.5", "-12.5", entryChanged},
    };
    for (const KeyCase& c : cases) {
        ValueEntry entry;
        // Knob 0 counts as armed like any other number; without this call every key below would be
        // ignored.
        entry.arm(0);
        EntryResult last = entryIgnored;
        // All keys carry the same time, so the text cannot expire halfway through a case. Only the
        // result of the last key is kept for the comparison.
        for (char key : c.keys)
            last = entry.keyChar(key, 1000);
        EXPECT_EQ(entry.text, c.text) << c.name;
        EXPECT_EQ(last, c.last) << c.name;
    }
}

TEST(ValueEntry, NothingIsHandledWhileDisarmed) {
    ValueEntry entry;
    // The same digit is tried by each route in turn, with the keypad 5 as a second host key,
    // because each route could let a key through on its own.
    EXPECT_EQ(entry.keyChar('1', 10), entryIgnored);
    EXPECT_EQ(hostKey(entry, '1', 0, 10), entryIgnored);
    EXPECT_EQ(hostKey(entry, 0, vst::VKEY_NUMPAD0 + 5, 10), entryIgnored);
    EXPECT_EQ(entry.keyWindows(0x31, 10), entryIgnored);
    EXPECT_TRUE(entry.text.empty());
}

TEST(ValueEntry, TextExpiresAfterEightSecondsOfSilence) {
    ValueEntry entry;
    entry.arm(3);
    entry.keyChar('4', 1000);
    entry.expire(9000); // exactly 8 s: still there
    EXPECT_EQ(entry.text, "4");
    // The last key came at 1000, so 9001 is 8001 ms later, the first millisecond past the limit.
    // The check at 9000 above pins the other side of that edge.
    entry.expire(9001);
    EXPECT_EQ(entry.text, "");
    // An expired text also sets the time of its last key back to zero, as if nothing had been
    // typed.
    EXPECT_EQ(entry.lastKeyTick, 0u);
    EXPECT_TRUE(entry.armed()) << "expiry keeps the knob armed";

    entry.keyChar('7', 20000);
    // The gap is 9000 ms and expire() is not called in between, so keyChar itself has to drop the
    // old text before it adds the new digit. Otherwise the text would read "78".
    EXPECT_EQ(entry.keyChar('8', 29000), entryChanged) << "a key after expiry starts a new text";
    EXPECT_EQ(entry.text, "8");
}

TEST(ValueEntry, RefusedKeysDoNotRefreshTheTime) {
    ValueEntry entry;
    entry.arm(0);
    for (char c : std::string("1234567890"))
        entry.keyChar(c, 1000);
    entry.keyChar('1', 5000); // refused: eleventh character
    // Counted from the last accepted key this is 8500 ms, past the limit. Counted from the refused
    // key at 5000 it would be 4500 ms, and the text would still be there.
    entry.expire(9500);
    EXPECT_EQ(entry.text, "") << "the refused key at 5 s did not count as the last key";
}

TEST(ValueEntry, HostKeysMapToCharacters) {
    struct HostKey {
        int ch;
        std::intptr_t vkey;
    };
    // One entry serves the whole test, so each check below depends on the text the earlier keys
    // left behind.
    ValueEntry entry;
    entry.arm(0);
    // The first five keys build "-12.9", and the plus at the end then replaces the minus, which
    // gives "+12.9". Each key sets either the character or the virtual key and leaves the other
    // zero.
    const HostKey keys[] = {
        {0, vst::VKEY_SUBTRACT}, {0, vst::VKEY_NUMPAD0 + 1}, {'2', 0},
        {0, vst::VKEY_DECIMAL},  {0, vst::VKEY_NUMPAD9},     {0, vst::VKEY_ADD}};
    for (const HostKey& k : keys)
        EXPECT_EQ(hostKey(entry, k.ch, k.vkey, 100), entryChanged);
    EXPECT_EQ(entry.text, "+12.9");
    EXPECT_EQ(hostKey(entry, 0, vst::VKEY_BACK, 100), entryChanged);
    EXPECT_EQ(entry.text, "+12.");
    EXPECT_EQ(hostKey(entry, 0, vst::VKEY_RETURN, 100), entryCommit);
    // A commit leaves the text in place, so the second confirming key commits again instead of
    // being ignored.
    EXPECT_EQ(hostKey(entry, 0, vst::VKEY_ENTER, 100), entryCommit);
    EXPECT_EQ(hostKey(entry, 200, 0, 100), entryIgnored) << "characters above 127 are ignored";
    EXPECT_EQ(hostKey(entry, 0, 99, 100), entryIgnored) << "an unknown key without a character";
    EXPECT_EQ(hostKey(entry, 0, vst::VKEY_ESCAPE, 100), entryCancelled);
    // The first Escape emptied the text, so this one has nothing left to cancel.
    EXPECT_EQ(hostKey(entry, 0, vst::VKEY_ESCAPE, 100), entryIgnored);
}

TEST(ValueEntry, WindowsKeysMapToCharacters) {
    ValueEntry entry;
    entry.arm(0);
    // In order these type minus, 1, keypad 2, point, keypad point, 5 and keypad plus. The second
    // point is swallowed and the plus replaces the minus, so "-12.5" becomes "+12.5". The digits
    // and the points each come once from the main keys and once from the keypad.
    const int keys[] = {0xBD, 0x31, 0x62, 0xBE, 0x6E, 0x35, 0x6B};
    for (int k : keys)
        entry.keyWindows(k, 100);
    EXPECT_EQ(entry.text, "+12.5");
    EXPECT_EQ(entry.keyWindows(0x41, 100), entryIgnored) << "letter A";
    EXPECT_EQ(entry.keyWindows(0x0D, 100), entryCommit);
    // The text is still there after the commit, so Backspace has a character to remove, and the
    // Escape that follows has text to cancel.
    EXPECT_EQ(entry.keyWindows(0x08, 100), entryChanged);
    EXPECT_EQ(entry.keyWindows(0x1B, 100), entryCancelled);
}

TEST(ValueEntry, DecimalKeysOfOtherLayoutsGiveThePoint) {
    struct Case {
        const char* name;
        int ch;
        std::intptr_t vkey; // a VST virtual key for hostKey, a Windows one for keyWindows
        bool windows;
    };
    const Case cases[] = {
        {"host character ','", ',', 0, false},
        {"host keypad separator", 0, vst::VKEY_SEPARATOR, false},
        {"host keypad decimal", 0, vst::VKEY_DECIMAL, false},
        {"window VK_SEPARATOR", 0, 0x6C, true},
        {"window VK_DECIMAL", 0, 0x6E, true},
        {"window VK_OEM_COMMA", 0, 0xBC, true},
    };
    for (const Case& c : cases) {
        ValueEntry entry;
        entry.arm(0);
        // A digit on each side of the tested key makes a missing separator show up as "25".
        entry.keyChar('2', 100);
        const EntryResult result = c.windows ? entry.keyWindows(static_cast<int>(c.vkey), 100)
                                             : hostKey(entry, c.ch, c.vkey, 100);
        entry.keyChar('5', 100);
        EXPECT_EQ(result, entryChanged) << c.name;
        EXPECT_EQ(entry.text, "2.5") << c.name;
        // 2.5 has an exact binary form, so comparing floats for equality is sound here.
        EXPECT_EQ(entry.value(), std::optional<float>(2.5f)) << c.name;
    }
}

// The typed number is read the same under every locale the host may have set: a German one
// would read "2.5" as 2 (or 25) with the C library's own conversions.
TEST(ValueEntry, TheValueIsTheTypedNumberInEveryLocale) {
    struct Case {
        const char* text;
        std::optional<float> value;
    };
    const Case cases[] = {
        {"2.5", 2.5f},      {"-12.5", -12.5f},   {"+3", 3.0f},
        {"0.", 0.0f},       {"-0.", -0.0f},      {"6800", 6800.0f},
        {"", std::nullopt}, {"-", std::nullopt}, {"+", std::nullopt},
    };
    // The returned pointer belongs to the C library and later setlocale calls may overwrite what
    // it points to, so the name is copied before the loop changes the locale.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_ALL, locale) == nullptr) continue; // not installed here
        for (const Case& c : cases) {
            ValueEntry entry;
            entry.arm(0);
            // The text is set directly rather than typed, so only the conversion is under test. A
            // sign with no digit after it gives no value, while "0." is a complete zero.
            entry.text = c.text;
            EXPECT_EQ(entry.value(), c.value) << locale << " '" << c.text << "'";
        }
    }
    // The locale belongs to the whole process, so leaving the last one set would carry over into
    // the tests that run after this one.
    std::setlocale(LC_ALL, previous.c_str());
}

} // namespace
} // namespace tavren
