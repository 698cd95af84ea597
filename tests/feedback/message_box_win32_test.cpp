// The FEEDBACK press's message box and clipboard on Windows: the box appears with the press's
// text, is found and answered the way a user would, and the clipboard holds the summary as
// 8-bit text.
#include "feedback/feedback_capture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

namespace tavren {
namespace {

std::wstring wide(const std::string& utf8) {
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

bool underWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Finds the box by its title, reads its text and answers with the button (bounded wait).
struct BoxAnswerer {
    explicit BoxAnswerer(int button)
        : thread([this, button] {
              for (int i = 0; i < 1000 && box == nullptr; ++i) {
                  box = FindWindowW(L"#32770", L"Tavren Feedback Shield");
                  if (box == nullptr) Sleep(10);
              }
              if (box == nullptr) return;
              wchar_t buffer[4096] = {};
              // The text of a message box is its static control 0xFFFF.
              GetDlgItemTextW(box, 0xFFFF, buffer, 4096);
              text = buffer;
              topmost = (GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
              PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(button), 0);
          }) {}
    ~BoxAnswerer() {
        if (thread.joinable()) thread.join();
    }
    std::atomic<HWND> box{nullptr};
    std::wstring text;
    bool topmost = false;
    std::thread thread;
};

class FeedbackWin32Test : public ::testing::Test {
protected:
    test::ConfigHome config;
    FeedbackPress press() {
        FeedbackInputs inputs;
        inputs.reporter = {"TavrenGrind", "1.0.0"};
        inputs.stateJson = "{\"p0\":0.5}";
        inputs.hostLabel = "VST2 Host";
        inputs.now = 1796000000;
        frame.create(16, 8);
        frame.clear(0xFF336699);
        inputs.frame = &frame;
        return captureFeedback(inputs);
    }
    gfx::Layer frame;
};

TEST_F(FeedbackWin32Test, TheBoxShowsThePressesTextAndNoAnswersIt) {
    FeedbackPress result = press();
    EXPECT_TRUE(result.outcome.summaryCopied);
    EXPECT_NE(result.message.find("✓ Diagnostic summary COPIED TO CLIPBOARD (Ctrl+V ready)!\n"),
              std::string::npos);
    EXPECT_NE(result.message.find("• Saved to:  %APPDATA%\\TavrenAudio\\Feedback\\reports\\" +
                                  result.facts.id + ".json\n"),
              std::string::npos);
    {
        BoxAnswerer answerer(IDNO);
        showFeedbackMessage(result, nullptr);
        answerer.thread.join();
        ASSERT_NE(answerer.box.load(), nullptr) << "no message box appeared";
        // The box shows its text with CR LF or LF line ends depending on the system.
        std::wstring shown;
        for (const wchar_t c : answerer.text)
            if (c != L'\r') shown.push_back(c);
        EXPECT_EQ(shown, wide(result.message));
        // Wine keeps MB_TOPMOST to itself (its box never carries WS_EX_TOPMOST); Windows shows it.
        if (!underWine()) {
            EXPECT_TRUE(answerer.topmost);
        }
    }
    EXPECT_FALSE(result.awaitingAnswer) << "answered before the call returned";
}

TEST_F(FeedbackWin32Test, TheClipboardHoldsTheSummaryAsEightBitText) {
    const FeedbackPress result = press();
    ASSERT_TRUE(result.outcome.summaryCopied);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_TEXT);
    ASSERT_NE(data, nullptr);
    const char* text = static_cast<const char*>(GlobalLock(data));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), result.summary);
    GlobalUnlock(data);
    CloseClipboard();
}

} // namespace
} // namespace tavren
