#include "tests/support/locale_switch.h"

#include "tests/support/temp_folder.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace tavren::test {

namespace {

bool commaIsTheDecimalSeparator() {
    char text[16];
    std::snprintf(text, sizeof(text), "%.1f", 0.5);
    return std::string(text) == "0,5";
}

#ifndef _WIN32
// Locales made for this test program live here; LOCPATH points the C library at them.
TempFolder& madeLocales() {
    static TempFolder folder;
    return folder;
}

bool makeLocale(const CommaLocale& locale, std::string& why) {
    const std::string folder = madeLocales().path();
    const std::string command = std::string("localedef -i ") + locale.sourceName + " -f UTF-8 '" +
                                folder + "/" + locale.posixName + "' >/dev/null 2>&1";
    // localedef answers 1 for mere warnings about its sources while still writing the locale,
    // so only the switch below tells whether it worked.
    const int status = std::system(command.c_str());
    ::setenv("LOCPATH", folder.c_str(), 1);
    if (std::setlocale(LC_ALL, locale.posixName) != nullptr) return true;
    why = std::string(locale.posixName) + " is not installed and localedef could not make it" +
          " (status " + std::to_string(status) + ")";
    return false;
}
#endif

} // namespace

bool switchToCommaLocale(const CommaLocale& locale, std::string& why) {
#ifdef _WIN32
    if (std::setlocale(LC_ALL, locale.windowsName) == nullptr) {
        why = std::string("the C run-time knows no locale \"") + locale.windowsName + "\"";
        return false;
    }
#else
    if (std::setlocale(LC_ALL, locale.posixName) == nullptr && !makeLocale(locale, why))
        return false;
#endif
    if (!commaIsTheDecimalSeparator()) {
        switchToCLocale();
        why = std::string(locale.name) + " locale without a decimal comma";
        return false;
    }
    return true;
}

void switchToCLocale() {
    std::setlocale(LC_ALL, "C");
}

} // namespace tavren::test
