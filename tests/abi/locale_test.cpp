// A host running with a German or French LC_NUMERIC, whose decimal separator is a comma: the
// chunk, the display texts and the labels are the very bytes the C locale gives, and a chunk
// saved there restores every parameter.
#include "dsp/params.h"
#include "tests/support/temp_folder.h"
#include "tools/host/hosted_plugin.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tavren::test {
namespace {

struct LocaleCase {
    const char* name;
    const char* posixName;   // as setlocale takes it on Linux
    const char* sourceName;  // the localedef input it is made from when not installed
    const char* windowsName; // as the C run-time on Windows takes it
};

const LocaleCase kLocales[] = {
    {"German", "de_DE.UTF-8", "de_DE", "German"},
    {"French", "fr_FR.UTF-8", "fr_FR", "French"},
};

void PrintTo(const LocaleCase& c, std::ostream* out) {
    *out << c.name;
}

#ifndef _WIN32
// Locales made for this test program live here; LOCPATH points the C library at them.
TempFolder& madeLocales() {
    static TempFolder folder;
    return folder;
}
#endif

bool commaIsTheDecimalSeparator() {
    char text[16];
    std::snprintf(text, sizeof(text), "%.1f", 0.5);
    return std::string(text) == "0,5";
}

// Switches the whole process to the locale, making it first when the system lacks it; false when
// neither works, with the reason.
bool switchTo(const LocaleCase& c, std::string& why) {
#ifdef _WIN32
    if (std::setlocale(LC_ALL, c.windowsName) == nullptr) {
        why = std::string("the C run-time knows no locale \"") + c.windowsName + "\"";
        return false;
    }
#else
    if (std::setlocale(LC_ALL, c.posixName) == nullptr) {
        const std::string folder = madeLocales().path();
        const std::string command = std::string("localedef -i ") + c.sourceName +
                                    " -f UTF-8 '" + folder + "/" + c.posixName +
                                    "' >/dev/null 2>&1";
        // localedef answers 1 for warnings about the sources while still writing the locale.
        const int status = std::system(command.c_str());
        ::setenv("LOCPATH", folder.c_str(), 1);
        if (std::setlocale(LC_ALL, c.posixName) == nullptr) {
            why = std::string(c.posixName) + " is not installed and localedef could not make it" +
                  " (status " + std::to_string(status) + ")";
            return false;
        }
    }
#endif
    if (!commaIsTheDecimalSeparator()) {
        std::setlocale(LC_ALL, "C");
        why = std::string(c.name) + " locale without a decimal comma";
        return false;
    }
    return true;
}

// Everything a host reads as text, for a few programs and a state of the host's own.
struct TextSnapshot {
    std::vector<std::string> chunks;
    std::vector<std::string> texts;
};

void putHostsOwnState(host::HostedPlugin& plugin) {
    plugin.dispatch(vst::effSetProgram, 0, 13);
    const float values[] = {0.333333f, 0.0625f, 0.71f, 0.499f, 0.123457f, 0.987654f};
    for (int i = 0; i < kParamCount; ++i)
        if (i != Bypass && i != DiveTrg) plugin.setParameter(i, values[i % 6]);
}

TextSnapshot takeTexts() {
    TextSnapshot snapshot;
    host::HostedPlugin plugin(host::defaultPluginPath());
    EXPECT_TRUE(plugin.loaded()) << plugin.error();
    const auto take = [&] {
        snapshot.chunks.push_back(plugin.chunk());
        for (int i = 0; i < kParamCount; ++i) {
            snapshot.texts.push_back(plugin.text(vst::effGetParamDisplay, i));
            snapshot.texts.push_back(plugin.text(vst::effGetParamLabel, i));
        }
    };
    for (const int program : {0, 2, 5, 13, 22, 29}) {
        plugin.dispatch(vst::effSetProgram, 0, program);
        take();
    }
    putHostsOwnState(plugin);
    take();
    return snapshot;
}

class LocaleTest : public ::testing::TestWithParam<LocaleCase> {
protected:
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_P(LocaleTest, ChunksAndTextsAreTheCLocalesAndAChunkRestoresEveryParameter) {
    const LocaleCase c = GetParam();
    std::setlocale(LC_ALL, "C");
    const TextSnapshot reference = takeTexts();
    std::vector<float> values;
    {
        host::HostedPlugin plugin(host::defaultPluginPath());
        putHostsOwnState(plugin);
        for (int i = 0; i < kParamCount; ++i)
            values.push_back(plugin.getParameter(i));
    }

    std::string why;
    if (!switchTo(c, why)) GTEST_SKIP() << why;

    const TextSnapshot here = takeTexts();
    EXPECT_EQ(here.chunks, reference.chunks);
    EXPECT_EQ(here.texts, reference.texts);

    // Saved and reloaded within the locale: every parameter comes back as it was set.
    host::HostedPlugin saved(host::defaultPluginPath());
    putHostsOwnState(saved);
    const std::string chunk = saved.chunk();
    host::HostedPlugin reloaded(host::defaultPluginPath());
    ASSERT_TRUE(reloaded.setChunk(chunk));
    for (int i = 0; i < kParamCount; ++i)
        EXPECT_NEAR(reloaded.getParameter(i), values[static_cast<std::size_t>(i)], 1e-6f)
            << "parameter " << i;
    EXPECT_EQ(reloaded.chunk(), chunk);
    EXPECT_EQ(chunk, reference.chunks.back());
    EXPECT_NE(chunk.find(",0.333333,"), std::string::npos) << chunk;
}

INSTANTIATE_TEST_SUITE_P(Hosts, LocaleTest, ::testing::ValuesIn(kLocales),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tavren::test
