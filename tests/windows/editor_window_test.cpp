// The editor's Win32 window as a host sees it: opened through the plug-in's entry point inside a
// top-level window this test owns, its class, title and shape, the picture it shows (read back
// from the window), the timer frames while audio runs, and closing in either order.
#include "platform/window.h"
#include "tests/editor/view_background.h"
#include "tools/host/hosted_plugin.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tavren::test {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 1140;
constexpr int kHeight = 680;
constexpr const wchar_t* kProgramMenuClass = L"TavrenGrindProgramMenuCls";

// The program menu's window once it is there, or null after 5 s without it; for a thread of the
// test's own, since the menu's loop holds the thread that opened it.
HWND waitForProgramMenu() {
    HWND menu = nullptr;
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (menu == nullptr && std::chrono::steady_clock::now() < end) {
        menu = FindWindowW(kProgramMenuClass, nullptr);
        if (menu == nullptr) Sleep(5);
    }
    return menu;
}

class Win32EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEXW hostClass{};
        hostClass.cbSize = sizeof hostClass;
        hostClass.lpfnWndProc = &DefWindowProcW;
        hostClass.hInstance = GetModuleHandleW(nullptr);
        hostClass.lpszClassName = L"TavrenTestHostFrame";
        RegisterClassExW(&hostClass);
        host =
            CreateWindowExW(0, L"TavrenTestHostFrame", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                            0, 1200, 760, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(host, nullptr) << "no display for windows";
        plugin = std::make_unique<host::HostedPlugin>(host::defaultPluginPath());
        ASSERT_TRUE(plugin->loaded()) << plugin->error();
    }
    void TearDown() override {
        plugin.reset();
        if (host != nullptr && IsWindow(host)) DestroyWindow(host);
    }

    // The host's loop: messages, then the idle call.
    void runFor(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            plugin->dispatch(vst::effEditIdle);
            Sleep(2);
        }
    }
    HWND editor() const { return FindWindowExW(host, nullptr, L"TavrenGrindV10Editor", nullptr); }

    // The window's pixel as 0x00RRGGBB, copied out of the window.
    std::uint32_t shownPixel(HWND window, int x, int y) {
        HDC screen = GetDC(window);
        HDC copy = CreateCompatibleDC(screen);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = 1;
        info.bmiHeader.biHeight = -1;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP one = CreateDIBSection(copy, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ before = SelectObject(copy, one);
        BitBlt(copy, 0, 0, 1, 1, screen, x, y, SRCCOPY);
        GdiFlush();
        const std::uint32_t p = *static_cast<std::uint32_t*>(bits) & 0x00FFFFFFu;
        SelectObject(copy, before);
        DeleteObject(one);
        DeleteDC(copy);
        ReleaseDC(window, screen);
        return p;
    }

    void block(float level) {
        std::vector<float> left(256), right(256), outL(256), outR(256);
        for (std::size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = level * std::sin(static_cast<float>(i) * 0.05f);
        float* in[] = {left.data(), right.data()};
        float* out[] = {outL.data(), outR.data()};
        plugin->process(in, out, 256);
    }

    HWND host = nullptr;
    std::unique_ptr<host::HostedPlugin> plugin;
};

TEST_F(Win32EditorTest, OpensOnceAsARoundedChildWithItsClassAndTitle) {
    vst::ERect* rect = nullptr;
    EXPECT_EQ(plugin->dispatch(vst::effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, kWidth);
    EXPECT_EQ(rect->bottom - rect->top, kHeight);

    ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, host), 1);
    const HWND child = editor();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, host), 0) << "a second open";
    EXPECT_EQ(editor(), child);

    wchar_t title[64] = {};
    GetWindowTextW(child, title, 64);
    EXPECT_STREQ(title, L"TavrenGrind v1.0.0");
    EXPECT_NE(GetClassLongPtrW(child, GCL_STYLE) & CS_DBLCLKS, 0u);
    EXPECT_NE(GetWindowLongPtrW(child, GWL_STYLE) & WS_CHILD, 0);
    RECT client{};
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, kWidth);
    EXPECT_EQ(client.bottom, kHeight);

    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(child, shape), ERROR);
    EXPECT_FALSE(PtInRegion(shape, 0, 0)) << "the corner is cut";
    EXPECT_TRUE(PtInRegion(shape, 6, 0));
    EXPECT_TRUE(PtInRegion(shape, kWidth / 2, kHeight / 2));
    EXPECT_FALSE(PtInRegion(shape, kWidth - 1, kHeight - 1));
    DeleteObject(shape);

    plugin->dispatch(vst::effEditClose);
    EXPECT_EQ(editor(), nullptr);
    plugin->dispatch(vst::effEditClose);
    EXPECT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, host), 1) << "reopens after a close";
    plugin->dispatch(vst::effEditClose);
}

// The hide lamp: a top-level window hardly larger than the editor is the host's frame around it
// and is hidden whole; inside a large host window only the frame holding the editor goes.
TEST_F(Win32EditorTest, TheHideLampHidesASmallHostWindowOrOnlyTheFrame) {
    struct Case {
        int topWidth, topHeight;
        bool topHidden;
    };
    for (const Case c : {Case{kWidth + 40, kHeight + 40, true}, Case{1700, 1100, false}}) {
        const HWND top = CreateWindowExW(0, L"TavrenTestHostFrame", L"top", WS_POPUP | WS_VISIBLE,
                                         0, 0, c.topWidth, c.topHeight, nullptr, nullptr,
                                         GetModuleHandleW(nullptr), nullptr);
        const HWND frame =
            CreateWindowExW(0, L"TavrenTestHostFrame", L"frame", WS_CHILD | WS_VISIBLE, 0, 0,
                            kWidth, kHeight, top, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, frame), 1);
        const HWND child = FindWindowExW(frame, nullptr, L"TavrenGrindV10Editor", nullptr);
        ASSERT_NE(child, nullptr);
        runFor(50ms);
        PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1118, 24));
        PostMessageW(child, WM_LBUTTONUP, 0, MAKELPARAM(1118, 24));
        runFor(100ms);
        const auto shown = [](HWND w) { return (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0; };
        EXPECT_EQ(shown(top), !c.topHidden) << c.topWidth;
        EXPECT_EQ(shown(frame), c.topHidden) << c.topWidth;
        EXPECT_TRUE(shown(child));
        plugin->dispatch(vst::effEditClose);
        DestroyWindow(top);
    }
}

// The program menu runs its own message loop inside the click that opened it: a row clicked in
// it loads that program and tells the host every value, Escape closes it without a choice, and
// it opens under the name button (client 348, 39).
TEST_F(Win32EditorTest, TheProgramMenuChoosesARowOrClosesOnEscape) {
    ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, host), 1);
    const HWND child = editor();
    ASSERT_NE(child, nullptr);
    runFor(50ms);
    struct Case {
        int row; // -1: Escape
        int expectedProgram;
    };
    for (const Case c : {Case{6, 6}, Case{-1, 6}}) {
        plugin->requests.clear();
        RECT shownAt{};
        std::atomic<bool> found{false};
        std::atomic<bool> closedByItself{false};
        std::thread chooser([&] {
            const HWND menu = waitForProgramMenu();
            if (menu == nullptr) return;
            GetWindowRect(menu, &shownAt);
            found = true;
            if (c.row >= 0)
                PostMessageW(menu, WM_LBUTTONUP, 0, MAKELPARAM(40, 3 + c.row * 18 + 9));
            else
                PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
            // A menu that ignored that would hold the test forever: a lost capture ends it.
            const auto closeBy = std::chrono::steady_clock::now() + 3s;
            while (IsWindow(menu) && std::chrono::steady_clock::now() < closeBy)
                Sleep(5);
            closedByItself = !IsWindow(menu);
            if (!closedByItself) PostMessageW(menu, WM_CAPTURECHANGED, 0, 0);
        });
        PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(460, 24));
        PostMessageW(child, WM_LBUTTONUP, 0, MAKELPARAM(460, 24));
        runFor(100ms); // the click's dispatch returns only when the menu has closed
        chooser.join();
        ASSERT_TRUE(found);
        EXPECT_TRUE(closedByItself);
        POINT anchor{348, 39};
        ClientToScreen(child, &anchor);
        EXPECT_EQ(shownAt.left, anchor.x);
        EXPECT_EQ(shownAt.top, anchor.y);
        EXPECT_EQ(FindWindowW(kProgramMenuClass, nullptr), nullptr) << "closed";
        EXPECT_EQ(plugin->dispatch(vst::effGetProgram), c.expectedProgram);
        int automated = 0;
        for (const auto& r : plugin->requests)
            automated += r.opcode == vst::audioMasterAutomate ? 1 : 0;
        EXPECT_EQ(automated, c.row >= 0 ? 26 : 0);
    }
    plugin->dispatch(vst::effEditClose);
}

// A host window whose procedure closes the editor or the whole instance when told to, as a
// host's own menu or shortcut would, while the program menu's loop dispatches its messages.
constexpr UINT kCloseEditor = WM_APP + 1;
constexpr UINT kCloseInstance = WM_APP + 2;
host::HostedPlugin* closingPlugin = nullptr;
bool editorThereAfterClose = false;
HWND closingHostEditor = nullptr;

LRESULT CALLBACK closingHostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if ((message == kCloseEditor || message == kCloseInstance) && closingPlugin != nullptr) {
        if (message == kCloseEditor)
            closingPlugin->dispatch(vst::effEditClose);
        else
            closingPlugin->close();
        editorThereAfterClose = IsWindow(closingHostEditor) != 0;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(Win32EditorTest, ClosingFromInsideTheMenusLoopWaitsForTheLoopAndChoosesNothing) {
    SetWindowLongPtrW(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&closingHostProc));
    closingPlugin = plugin.get();
    for (const UINT request : {kCloseEditor, kCloseInstance}) {
        SCOPED_TRACE(request == kCloseEditor ? "effEditClose" : "effClose");
        ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, host), 1);
        const HWND child = editor();
        ASSERT_NE(child, nullptr);
        closingHostEditor = child;
        editorThereAfterClose = false;
        runFor(50ms);
        plugin->requests.clear();
        std::atomic<bool> found{false};
        std::thread closer([&] {
            const HWND menu = waitForProgramMenu();
            if (menu == nullptr) return;
            found = true;
            PostMessageW(menu, WM_MOUSEMOVE, 0, MAKELPARAM(40, 3 + 4 * 18 + 9)); // over a row
            PostMessageW(host, request, 0, 0);
        });
        PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(460, 24));
        PostMessageW(child, WM_LBUTTONUP, 0, MAKELPARAM(460, 24));
        runFor(100ms);
        closer.join();
        ASSERT_TRUE(found);
        EXPECT_TRUE(editorThereAfterClose) << "the close waited for the menu's loop";
        EXPECT_EQ(FindWindowW(kProgramMenuClass, nullptr), nullptr);
        EXPECT_EQ(editor(), nullptr) << "and then happened";
        for (const auto& r : plugin->requests)
            EXPECT_NE(r.opcode, vst::audioMasterAutomate);
        if (request == kCloseEditor) {
            EXPECT_EQ(plugin->dispatch(vst::effGetProgram), 0);
        }
    }
    closingPlugin = nullptr;
}

// The message box is the system's: it shows the title and the text, and the button pressed in
// it arrives as the answer once its own loop has ended.
std::vector<int> boxAnswers;
bool recordAnswer(void*, const window::Event& e) {
    if (e.kind == window::EventKind::messageBoxClosed) boxAnswers.push_back(e.choice);
    return false;
}

TEST_F(Win32EditorTest, TheMessageBoxShowsItsTextAndReportsTheButtonPressed) {
    window::Options options;
    options.className = "TavrenGrindMessageBoxOwner";
    options.width = 300;
    options.height = 200;
    window::Window* owner = window::create(host, options, &recordAnswer, nullptr);
    ASSERT_NE(owner, nullptr);
    struct Case {
        window::MessageButtons buttons;
        int pressed; // IDYES, IDNO or IDCANCEL
        int answer;
    };
    const Case cases[] = {
        {window::MessageButtons::yesNo, IDYES, window::answerYes},
        {window::MessageButtons::yesNo, IDNO, window::answerNo},
        {window::MessageButtons::yesNoCancel, IDCANCEL, window::answerCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressed);
        boxAnswers.clear();
        std::wstring shownText;
        std::thread answerer([&] {
            HWND box = nullptr;
            const auto end = std::chrono::steady_clock::now() + 10s;
            while (box == nullptr && std::chrono::steady_clock::now() < end) {
                box = FindWindowW(L"#32770", L"Send feedback?");
                if (box == nullptr) Sleep(5);
            }
            if (box == nullptr) return;
            wchar_t text[256] = {};
            GetDlgItemTextW(box, 0xFFFF, text, 256); // the box's static text
            shownText = text;
            PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(c.pressed), 0);
        });
        window::MessageBoxOptions box;
        box.title = "Send feedback?";
        box.text = "Snapshot ready \u2713\n\u2022 state \u2014 and picture";
        box.buttons = c.buttons;
        EXPECT_TRUE(window::openMessageBox(owner, box));
        answerer.join();
        EXPECT_EQ(shownText, L"Snapshot ready \u2713\n\u2022 state \u2014 and picture");
        ASSERT_EQ(boxAnswers.size(), 1u);
        EXPECT_EQ(boxAnswers[0], c.answer);
    }
    window::destroy(owner);
}

TEST_F(Win32EditorTest, ShowsTheComposedBackground) {
    ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, host), 1);
    const HWND child = editor();
    ASSERT_NE(child, nullptr);
    struct Spot {
        int x;
        int y;
    };
    // A place in the header strip where nothing moves and no text reaches with either font.
    for (const Spot s : {Spot{600, 20}}) {
        const std::uint32_t expected = viewtest::editorBackgroundRgb(s.x, s.y, kWidth, kHeight);
        std::uint32_t shown = shownPixel(child, s.x, s.y);
        for (int tries = 0; shown != expected && tries < 100; ++tries) {
            runFor(20ms);
            shown = shownPixel(child, s.x, s.y);
        }
        EXPECT_EQ(shown, expected) << std::hex << "at " << std::dec << s.x << ", " << s.y;
    }
    plugin->dispatch(vst::effEditClose);
}

// The timer asks for a paint without invalidating the window: the paint then copies only what
// changed, and the system's update region keeps to what the system itself lost.
TEST_F(Win32EditorTest, TimerTicksRepaintWhileAudioRuns) {
    ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, host), 1);
    const HWND child = editor();
    ASSERT_NE(child, nullptr);
    runFor(200ms);
    block(0.5f);
    const auto end = std::chrono::steady_clock::now() + 200ms;
    bool repaintAsked = false;
    while (!repaintAsked && std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
            DispatchMessageW(&msg);
        repaintAsked = PeekMessageW(&msg, child, WM_PAINT, WM_PAINT, PM_NOREMOVE) != 0;
        Sleep(2);
    }
    EXPECT_TRUE(repaintAsked) << "a timer tick while audio runs asks for a frame";
    RECT update{};
    EXPECT_EQ(GetUpdateRect(child, &update, FALSE), 0) << "and invalidates nothing";
    plugin->dispatch(vst::effEditClose);
}

// A program change shows on the window: the paint that follows it copies the changed knobs
// although the system asked for nothing.
TEST_F(Win32EditorTest, AChangedKnobReachesTheWindow) {
    plugin->dispatch(vst::effSetProgram, 0, 23); // Init Clean: DRIVE at 0, no value arc
    ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, host), 1);
    const HWND child = editor();
    ASSERT_NE(child, nullptr);
    // On DRIVE's track ring, left of its centre: inside the value arc once DRIVE is past 1/6.
    const int x = 84 - 25;
    const int y = 376;
    runFor(300ms);
    const std::uint32_t low = shownPixel(child, x, y);
    plugin->dispatch(vst::effSetProgram, 0, 0);
    runFor(100ms);
    std::uint32_t high = shownPixel(child, x, y);
    for (int tries = 0; high == low && tries < 50; ++tries) {
        runFor(20ms);
        high = shownPixel(child, x, y);
    }
    EXPECT_NE(high, low) << std::hex << low;
    plugin->dispatch(vst::effEditClose);
}

TEST_F(Win32EditorTest, TheHostDestroyingTheParentFirstIsHarmless) {
    ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, host), 1);
    runFor(50ms);
    DestroyWindow(host);
    host = nullptr;
    runFor(50ms);
    plugin->dispatch(vst::effEditClose);
    plugin->dispatch(vst::effEditClose);
    vst::ERect* rect = nullptr;
    EXPECT_EQ(plugin->dispatch(vst::effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, nullptr), 0) << "no parent, no window";
}

} // namespace
} // namespace tavren::test
