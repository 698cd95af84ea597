// What the answer to the FEEDBACK message box starts: Yes opens the reports folder with the
// desktop's opener (and in developer mode the dashboard script and page), No opens nothing. The
// programs found first on PATH here only record how they were called.
#include "feedback/feedback_capture.h"
#include "platform/shell.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace tavren {
namespace {

using namespace std::chrono_literals;

class FeedbackAnswerTest : public ::testing::Test {
protected:
    FeedbackAnswerTest() {
        // A home with a space: the paths reach the programs as single arguments, not through a
        // shell.
        std::filesystem::create_directories(homePath);
        std::filesystem::create_directories(tools.file("bin"));
        for (const char* name : {"xdg-open", "python3"}) {
            const std::string script = tools.file(std::string("bin/") + name);
            // The line is written whole, in one append: the dashboard's script and page open
            // at the same time, and their lines must not interleave.
            test::writeFile(script, "#!/bin/sh\nline=$(basename \"$0\")\nfor a in \"$@\"; do "
                                    "line=\"$line [$a]\"; done\nprintf '%s\\n' \"$line\" >> '" +
                                        calls() + "'\n");
            ::chmod(script.c_str(), 0755);
        }
    }

    std::string calls() const { return tools.file("calls.txt"); }
    // The recorded calls once count lines are there (the programs run detached).
    std::string recorded(std::size_t lines) const {
        std::string text;
        for (int i = 0; i < 1000; ++i) {
            text = test::readFile(calls());
            std::size_t count = 0;
            for (const char c : text)
                count += c == '\n';
            if (count >= lines) break;
            std::this_thread::sleep_for(10ms);
        }
        return text;
    }
    FeedbackPress press() {
        FeedbackInputs inputs;
        inputs.reporter = {"TavrenGrind", "1.0.0"};
        inputs.stateJson = "{}";
        inputs.hostLabel = "VST2 Host";
        inputs.now = 1796000000;
        FeedbackPress result = captureFeedback(inputs);
        result.awaitingAnswer = true; // as the box left it
        return result;
    }

    test::ConfigHome config;
    test::TempFolder tools;
    test::TempFolder homeParent;
    std::string homePath = homeParent.file("home dir");
    test::ScopedVariable homeVariable{"HOME", homePath};
    test::ScopedVariable pathVariable{"PATH", tools.file("bin") + ":/usr/bin:/bin"};
};

TEST_F(FeedbackAnswerTest, YesOpensTheReportsFolderAndNoOpensNothing) {
    FeedbackPress declined = press();
    answerFeedback(declined, false, nullptr);
    FeedbackPress accepted = press();
    answerFeedback(accepted, true, nullptr);
    EXPECT_EQ(recorded(1), "xdg-open [" + config.file("TavrenAudio/Feedback/reports") + "]\n");
    // The opener's process was reaped and its own child is not ours: nothing to wait for.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    // A second answer to the same press does nothing more.
    answerFeedback(accepted, true, nullptr);
    FeedbackPress marker = press();
    answerFeedback(marker, true, nullptr);
    EXPECT_EQ(recorded(2), "xdg-open [" + config.file("TavrenAudio/Feedback/reports") +
                               "]\nxdg-open [" + config.file("TavrenAudio/Feedback/reports") +
                               "]\n");
}

TEST_F(FeedbackAnswerTest, InDeveloperModeYesAlsoStartsTheDashboard) {
    std::filesystem::create_directories(homePath + "/OrbitScratch");
    FeedbackPress result = press();
    ASSERT_TRUE(result.developerMode);
    EXPECT_EQ(result.feedbackFolder, homePath + "/OrbitScratch/feedback_inbox");
    answerFeedback(result, true, nullptr);
    const std::string text = recorded(3);
    EXPECT_NE(text.find("xdg-open [" + homePath + "/OrbitScratch/feedback_inbox/reports]\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("python3 [" + homePath + "/OrbitScratch/scripts/feedback_dashboard.py]\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("xdg-open [http://127.0.0.1:7865/]\n"), std::string::npos) << text;
}

TEST_F(FeedbackAnswerTest, AnOpenerMissingFromThePathIsAFailureNotAHang) {
    test::ScopedVariable emptyPath("PATH", tools.file("nothing-here"));
    EXPECT_FALSE(platform::openWithShell(tools.path()));
}

} // namespace
} // namespace tavren
