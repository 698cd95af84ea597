// One key of a settings file, read the way the Windows profile reader reads it: the same table
// runs against GetPrivateProfileStringA on Windows (under Wine here) and the line reader on Linux.
#include "platform/ini.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// One file's content, one lookup and the text the lookup must give. An empty expected text stands
// for a missing key, a missing section or an empty file alike, since the reader returns a plain
// string.
struct IniCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    // The most characters the result may have; a longer value is cut to this length, not rejected.
    std::size_t longest;
    std::string expected;
};
// googletest finds this overload through the type of its argument and uses it to show the
// parameter, so a failure names the case instead of dumping the bytes of the struct.
void PrintTo(const IniCase& c, std::ostream* os) {
    *os << c.name;
}

class IniTest : public ::testing::TestWithParam<IniCase> {};

TEST_P(IniTest, ReadsAsTheProfileReaderDoes) {
    const IniCase& c = GetParam();
    // Each case gets a folder of its own, so no case can read a file that another one wrote.
    tavren::test::TempFolder folder;
    const std::string path = folder.file("settings.ini");
    tavren::test::writeFile(path, c.file);
    EXPECT_EQ(tavren::platform::readIniValue(path, c.section, c.key, c.longest), c.expected);
}

// Longer than the limit of 511 used with it, so a value made from it has to be cut, while its
// first 511 characters just fit.
const std::string kLong = std::string(700, 'u');

// The search looks only at the first section with the right name and takes the first matching key
// there; a key found only in a repeated section reads as empty. Blanks around the value go before
// its quotes do, so " q " keeps its inner blanks. KeyAfterLongLine shows that the cut part of a
// long line is not taken for the next line. The function at the end turns each case's name into
// the test's name, so names must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniTest,
    ::testing::Values(
        IniCase{"Plain", "[Updates]\nTunnelUrl=http://a\n", "Updates", "TunnelUrl", 511,
                "http://a"},
        IniCase{"NamesIgnoreCase", "[UPDATES]\ntunnelurl=x\n", "Updates", "TunnelUrl", 511, "x"},
        IniCase{"BlanksTrimmed", "  [Updates]  \r\n\t TunnelUrl \t=  spaced value \t\r\n",
                "Updates", "TunnelUrl", 511, "spaced value"},
        IniCase{"DoubleQuotesRemoved", "[Updates]\nTunnelUrl=\" q \"\n", "Updates", "TunnelUrl",
                511, " q "},
        IniCase{"SingleQuotesRemoved", "[Updates]\nTunnelUrl='q'\n", "Updates", "TunnelUrl", 511,
                "q"},
        IniCase{"UnmatchedQuoteKept", "[Updates]\nTunnelUrl=\"q\n", "Updates", "TunnelUrl", 511,
                "\"q"},
        IniCase{"MissingKey", "[Updates]\nVstDir=x\n", "Updates", "TunnelUrl", 511, ""},
        IniCase{"MissingSection", "[Feedback]\nTunnelUrl=x\n", "Updates", "TunnelUrl", 511, ""},
        IniCase{"KeyOfAnotherSection", "[Feedback]\nRelayUrl=r\n[Updates]\nTunnelUrl=t\n",
                "Feedback", "TunnelUrl", 511, ""},
        IniCase{"EmptyFile", "", "Updates", "TunnelUrl", 511, ""},
        IniCase{"CommentLine", "[Updates]\n;TunnelUrl=commented\nTunnelUrl=live\n", "Updates",
                "TunnelUrl", 511, "live"},
        IniCase{"EqualsInValue", "[Updates]\nTunnelUrl=http://a/?x=1&y=2\n", "Updates", "TunnelUrl",
                511, "http://a/?x=1&y=2"},
        IniCase{"LongLineWhole", "[Updates]\nTunnelUrl=" + kLong.substr(0, 511) + "\nVstDir=d\n",
                "Updates", "TunnelUrl", 511, kLong.substr(0, 511)},
        IniCase{"LongLineCut", "[Updates]\nTunnelUrl=" + kLong + "\nVstDir=d\n", "Updates",
                "TunnelUrl", 511, kLong.substr(0, 511)},
        IniCase{"KeyAfterLongLine", "[Updates]\nTunnelUrl=" + kLong + "\nVstDir=d\n", "Updates",
                "VstDir", 259, "d"},
        IniCase{"RepeatedKeyFirstWins", "[Updates]\nTunnelUrl=first\nTunnelUrl=second\n", "Updates",
                "TunnelUrl", 511, "first"},
        IniCase{"RepeatedSectionFirstWins",
                "[Updates]\nTunnelUrl=first\n[Updates]\nTunnelUrl=second\n", "Updates", "TunnelUrl",
                511, "first"},
        IniCase{"RepeatedSectionKeyOnlyInSecond",
                "[Updates]\nVstDir=d\n[Feedback]\nRelayUrl=r\n[Updates]\nTunnelUrl=second\n",
                "Updates", "TunnelUrl", 511, ""},
        IniCase{"KeyWithoutEquals", "[Updates]\nTunnelUrl\n", "Updates", "TunnelUrl", 511, ""},
        IniCase{"CarriageReturnsOnly", "[Updates]\rTunnelUrl=cr\r", "Updates", "TunnelUrl", 511,
                "cr"}),
    [](const auto& info) { return std::string(info.param.name); });

// This cannot be a row of the table above, because the parameterised test writes its file before
// reading it.
TEST(Ini, MissingFileReadsAsEmpty) {
    tavren::test::TempFolder folder;
    EXPECT_EQ(tavren::platform::readIniValue(folder.file("none.ini"), "Updates", "TunnelUrl", 511),
              "");
}

} // namespace
