// Switching the whole test process to a locale whose decimal separator is a comma, as a host
// running with a German or French LC_NUMERIC has it.
#pragma once

#include <ostream>
#include <string>

namespace tavren::test {

struct CommaLocale {
    const char* name;
    const char* posixName;   // as setlocale takes it on Linux
    const char* sourceName;  // the localedef input it is made from when the system lacks it
    const char* windowsName; // as the C run-time on Windows takes it
};

inline constexpr CommaLocale kGermanLocale{"German", "de_DE.UTF-8", "de_DE", "German"};
inline constexpr CommaLocale kFrenchLocale{"French", "fr_FR.UTF-8", "fr_FR", "French"};

inline void PrintTo(const CommaLocale& locale, std::ostream* out) {
    *out << locale.name;
}

// Switches every category to the locale, making it first (with localedef, into a folder of this
// test program) when the system lacks it. False, with the reason in why, when neither works or
// the locale does not write 0.5 as "0,5".
bool switchToCommaLocale(const CommaLocale& locale, std::string& why);

// Back to the C locale, which every test program starts in.
void switchToCLocale();

} // namespace tavren::test
