// Reading typed numbers and their units for --set, inside a process whose locale writes a
// comma for the decimal point, as a host's may.
#include "tools/render/options.h"
#include "tools/render/typed_value.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

namespace {

using tavren::render::parseNumber;
using tavren::render::splitTypedNumber;
using tavren::render::unitScale;

// The locale belongs to the whole process, not to the fixture, so TearDown must put "C" back or
// later tests would run with a decimal comma. GoogleTest calls TearDown after a skipped SetUp too.
class TypedValue : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
            GTEST_SKIP() << "no de_DE.UTF-8 locale (scripts/install-deps.sh makes one)";
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

struct SplitCase {
    const char* text;
    // Empty when the text does not start with a number; the unit is then not compared.
    std::optional<double> number;
    const char* unit;
};

// The number ends at the first character that cannot continue it, and the rest is handed on as the
// unit. So "1/4" is 1 with unit "/4", not a quarter, and "6,5" is 6 with unit ",5", where a parser
// that followed the German locale would give 6.5.
TEST_F(TypedValue, SplitsTheNumberFromItsUnitWithAPeriodInEveryLocale) {
    const SplitCase cases[] = {
        {"2.5", 2.5, ""},           {"2.5kHz", 2.5, "kHz"},    {"8k", 8.0, "k"},
        {"8 k", 8.0, "k"},          {"-3 dB", -3.0, "dB"},     {"+4.5dB", 4.5, "dB"},
        {" 50 % ", 50.0, "%"},      {"6.5 bits", 6.5, "bits"}, {"1.2s", 1.2, "s"},
        {"0.25n", 0.25, "n"},       {"1/4", 1.0, "/4"},        {"6,5", 6.0, ",5"},
        {"lots", std::nullopt, ""}, {"", std::nullopt, ""},    {"+", std::nullopt, ""},
        {"++3", std::nullopt, ""},  {"inf", std::nullopt, ""}, {"nan", std::nullopt, ""},
        {"+ 3", std::nullopt, ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto typed = splitTypedNumber(c.text);
        ASSERT_EQ(typed.has_value(), c.number.has_value());
        if (!typed) continue;
        EXPECT_EQ(typed->number, *c.number);
        EXPECT_EQ(typed->unit, c.unit);
    }
}

struct ScaleCase {
    const char* label;
    const char* unit;
    std::optional<double> scale;
};

// The scale multiplies the typed number to bring it to the label's unit: 1.2 typed with "s" under
// "ms" is 1.2 * 1000 = 1200. An empty unit means the label's own, hence 1, and a unit of another
// label gives no scale at all.
TEST_F(TypedValue, EachLabelTakesItsOwnUnitsInAnyCase) {
    const ScaleCase cases[] = {
        {"Hz", "", 1.0},
        {"Hz", "Hz", 1.0},
        {"Hz", "k", 1000.0},
        {"Hz", "KHZ", 1000.0},
        {"Hz", "khz", 1000.0},
        {"ms", "ms", 1.0},
        {"ms", "s", 1000.0},
        {"ms", "S", 1000.0},
        {"st", "st", 1.0},
        {"dB", "db", 1.0},
        {"%", "%", 1.0},
        {"bit", "bits", 1.0},
        {"bit", "Bit", 1.0},
        {"%", "", 1.0},
        {"Hz", "ms", std::nullopt},
        {"ms", "k", std::nullopt},
        {"%", "dB", std::nullopt},
        {"dB", "x", std::nullopt},
        {"bit", "/4", std::nullopt},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + c.unit);
        EXPECT_EQ(unitScale(c.label, c.unit), c.scale);
    }
}

// Unlike splitTypedNumber, parseNumber must use up the whole text, so a trailing "x" or ",5" gives
// no number instead of a remainder.
TEST_F(TypedValue, WholeNumbersOfTheCommandLineIgnoreTheLocaleToo) {
    EXPECT_EQ(parseNumber("172.5"), 172.5);
    EXPECT_EQ(parseNumber("+8000"), 8000.0);
    EXPECT_EQ(parseNumber("172,5"), std::nullopt);
    EXPECT_EQ(parseNumber("8000x"), std::nullopt);
}

} // namespace
