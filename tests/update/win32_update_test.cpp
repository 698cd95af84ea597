// The Windows side of the update panel and the hand-over, run under Wine: the panel's tool
// window (its class, title, styles, rounded region, keys, presses, close request and result
// codes) driven by messages posted from another thread while its own loop runs, and the
// Authenticode check and the start of the updater with test programs signed by osslsigncode.
// Wine accepts a signature whose authority is not trusted (Windows does not); only the
// publisher's name tells a stranger's signature apart here.
#include "platform/trust.h"
#include "tests/support/temp_folder.h"
#include "update/update_panel_window.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace TavrenUpdateShield;
namespace platform = tavren::platform;

// What the helper thread saw of the panel window.
struct Seen {
    bool found = false;
    std::string title;
    LONG_PTR style = 0;
    LONG_PTR exStyle = 0;
    // GetWindowRgn returns ERROR for a window without a region, so this default cannot pass for
    // the COMPLEXREGION expected later.
    int regionKind = ERROR;
    RECT rect{};
};

// Runs the panel on this thread while another thread finds its window and acts on it.
int runPanelWith(const std::function<void(HWND)>& act, Seen& seen) {
    // Set once the panel has returned, so a driver still searching gives up instead of using its
    // remaining tries.
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        HWND panel = nullptr;
        // The window appears only after runUpdatePanel below has started, so the search polls:
        // 1000 tries 10 ms apart, about ten seconds.
        for (int i = 0; i < 1000 && panel == nullptr && !stop; ++i) {
            panel = FindWindowA("TavrenUpdatePanelModalCls", nullptr);
            if (panel == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (panel == nullptr) return;
        seen.found = true;
        char title[128] = {};
        GetWindowTextA(panel, title, sizeof title);
        seen.title = title;
        seen.style = GetWindowLongPtrA(panel, GWL_STYLE);
        seen.exStyle = GetWindowLongPtrA(panel, GWL_EXSTYLE);
        // GetWindowRgn copies into a region that must already exist, hence the empty one, which
        // stays ours to delete.
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        seen.regionKind = GetWindowRgn(panel, region);
        DeleteObject(region);
        GetWindowRect(panel, &seen.rect);
        // Comes last because act may end the panel, and the reads above need a live window.
        act(panel);
    });
    UpdatePanelState fields;
    fields.productName = "TavrenGrind";
    fields.installedVersion = "1.0.0";
    fields.installedBuild = 20261125;
    fields.state = UpdateState::UpdateAvailable;
    // Blocks this thread until the panel is answered, which is why the messages have to come from
    // the driver.
    const int result = runUpdatePanel(nullptr, fields);
    stop = true;
    // The driver fills seen without a lock; joining puts its writes before the caller's reads.
    driver.join();
    return result;
}

LPARAM at(int designX, int designY) {
    const float scale = panelScale(nullptr, 0.0f);
    return MAKELPARAM(static_cast<int>(designX * scale + scale / 2),
                      static_cast<int>(designY * scale + scale / 2));
}

TEST(Win32UpdatePanel, KeysPressesAndCloseRequestGiveTheMessageBoxCodes) {
    struct Case {
        const char* what;
        std::function<void(HWND)> act;
        int result;
    };
    // The results are the MessageBox values: 6 is IDYES, 7 is IDNO and 2 is IDCANCEL.
    const std::vector<Case> cases = {
        {"Enter", [](HWND w) { PostMessageA(w, WM_KEYDOWN, VK_RETURN, 0); }, 6},
        {"Escape", [](HWND w) { PostMessageA(w, WM_KEYDOWN, VK_ESCAPE, 0); }, 2},
        {"a close request", [](HWND w) { PostMessageA(w, WM_CLOSE, 0, 0); }, 2},
        {"the close box", [](HWND w) { PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, at(476, 22)); },
         2},
        {"the primary button",
         [](HWND w) { PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, at(100, 288)); }, 6},
        {"the portal button",
         [](HWND w) { PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, at(300, 288)); }, 7},
        {"the close button",
         [](HWND w) { PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, at(430, 288)); }, 2},
        // Nothing happens between two buttons or on another key; the Enter after it decides.
        {"between two buttons, then Enter",
         [](HWND w) {
             // Messages posted by one thread are taken in order, so the press and the 'N' are
             // handled before Enter. If the press counted for the portal or close button, the
             // result would be 7 or 2 instead of 6.
             PostMessageA(w, WM_MOUSEMOVE, 0, at(238, 288));
             PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, at(238, 288));
             PostMessageA(w, WM_KEYDOWN, 'N', 0);
             PostMessageA(w, WM_KEYDOWN, VK_RETURN, 0);
         },
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Seen seen;
        EXPECT_EQ(runPanelWith(c.act, seen), c.result);
        // Stops the test if the window was never found, since seen would then hold only its
        // defaults.
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.title, "Tavren Audio Suite Update Control");
        EXPECT_NE(seen.style & WS_POPUP, 0);
        EXPECT_NE(seen.exStyle & WS_EX_TOOLWINDOW, 0);
        EXPECT_NE(seen.exStyle & WS_EX_TOPMOST, 0);
        EXPECT_EQ(seen.regionKind, COMPLEXREGION) << "the rounded region";
        const float scale = panelScale(nullptr, 0.0f);
        // The right and bottom edges of a window rectangle are exclusive, so the plain differences
        // are the full size in pixels.
        EXPECT_EQ(seen.rect.right - seen.rect.left, panelPixelWidth(scale));
        EXPECT_EQ(seen.rect.bottom - seen.rect.top, panelPixelHeight(scale));
        EXPECT_FALSE(IsWindow(FindWindowA("TavrenUpdatePanelModalCls", nullptr)))
            << "the window is gone when the choice is made";
    }
}

std::string signedFile(const char* name) {
    return std::string(TAVREN_SIGNED_UPDATERS) + "\\" + name;
}

TEST(Win32UpdaterTrust, OnlyTheBuildsPublisherPasses) {
    struct Case {
        const char* file;
        bool passes;
    };
    // The empty name makes signedFile return the folder with a trailing backslash, which must be
    // refused like a missing file.
    const Case cases[] = {{"publisher.exe", true}, {"unsigned.exe", false}, {"tampered.exe", false},
                          {"other.exe", false},    {"missing.exe", false},  {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        platform::TrustedProgram program;
        EXPECT_EQ(platform::checkPublisher(signedFile(c.file), program), c.passes);
        // The object has to agree with the returned result: a refused file must not leave a valid
        // program behind.
        EXPECT_EQ(program.valid(), c.passes);
    }
    // The folder again, this time without the trailing backslash.
    platform::TrustedProgram folder;
    EXPECT_FALSE(platform::checkPublisher(TAVREN_SIGNED_UPDATERS, folder));
}

TEST(Win32UpdaterTrust, ACheckedFileCannotBeRewrittenUntilStartedAndGetsItsArguments) {
    // The check, the write attempt and the start all use a copy, so the publisher.exe that the
    // test above also reads is left alone.
    tavren::test::TempFolder folder;
    const std::string copy = folder.file("TavrenUpdater.exe");
    ASSERT_TRUE(CopyFileA(signedFile("publisher.exe").c_str(), copy.c_str(), FALSE));
    const std::string record = folder.file("record");
    // Tells the started program where to write its record, so it has to be set before
    // startTrusted.
    tavren::test::ScopedVariable recordVariable("TAVREN_TEST_UPDATER_RECORD", record);
    platform::TrustedProgram program;
    ASSERT_TRUE(platform::checkPublisher(copy, program));
    // This open shares both reading and writing, so its own sharing mode does not clash with a
    // reader that already has the file; the refusal has to come from the other side.
    HANDLE writer = CreateFileA(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "no one writes the file between check and start";
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);

    // This path and the host's path below contain spaces, so an argument split at a space would
    // show up in the record.
    const std::string seed = "C:\\Program Files\\VstPlugins";
    ASSERT_TRUE(platform::startTrusted(
        program, {"--seed-dir", seed, "--relaunch", "C:\\Hosts\\My Host.exe"}, nullptr));
    // The updater runs as a separate process, so its record is awaited for up to 2000 × 10 ms,
    // about 20 seconds.
    for (int i = 0; i < 2000 && !tavren::test::fileExists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(tavren::test::readFile(record),
              "A\n--seed-dir\n" + seed + "\n--relaunch\nC:\\Hosts\\My Host.exe\n");
}

} // namespace
