// The FEEDBACK button through the built plug-in on a real X server: the click leaves the report
// and the screenshot of the window's frame in the per-user folder, and the summary can be pasted
// by another X client while the editor is open, and after it closed when a clipboard manager
// runs.
#include "editor/editor_layout.h"
#include "tests/editor/hosted_editor.h"
#include "tests/support/silent_relay.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_hooks_library.h"
#include "tools/host/hosted_plugin.h"
#include "vst/aeffect.h"

#include <gtest/gtest.h>

// After the test framework, whose names the X headers' macros would otherwise replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tavren {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The FEEDBACK button's centre and the editor's window at 100 percent, in pixels.
constexpr int kFeedbackX =
    (tavren::layout::feedbackRect.left + tavren::layout::feedbackRect.right) / 2;
constexpr int kFeedbackY =
    (tavren::layout::feedbackRect.top + tavren::layout::feedbackRect.bottom) / 2;
constexpr int kWindowWidth = static_cast<int>(tavren::layout::kSurfaceWidth);
constexpr int kWindowHeight = static_cast<int>(tavren::layout::kSurfaceHeight);

// Another X client asking for CLIPBOARD as target, while pumping (the owner answers from its
// event pump). None when no answer came.
std::optional<std::string> pasteClipboard(const char* target, const std::function<void()>& pump) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return std::nullopt;
    const ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom wanted = XInternAtom(d, target, False);
    const Atom property = XInternAtom(d, "PASTED", False);
    XConvertSelection(d, clipboard, wanted, property, w, CurrentTime);
    XFlush(d);
    std::optional<std::string> result;
    bool answered = false;
    for (int round = 0; round < 400 && !answered; ++round) {
        pump();
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != SelectionNotify) continue;
            answered = true;
            if (e.xselection.property == None) break;
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(d, w, property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                               &count, &after, &data);
            if (data != nullptr) {
                if (format == 8) {
                    result = std::string(reinterpret_cast<char*>(data), count);
                } else if (format == 32) {
                    std::string names;
                    for (unsigned long i = 0; i < count; ++i) {
                        char* name = XGetAtomName(d, reinterpret_cast<Atom*>(data)[i]);
                        names += std::string(name != nullptr ? name : "?") + " ";
                        if (name != nullptr) XFree(name);
                    }
                    result = names;
                }
                XFree(data);
            }
        }
        std::this_thread::sleep_for(5ms);
    }
    XDestroyWindow(d, w);
    XCloseDisplay(d);
    return result;
}

// A clipboard manager as desktops run one: it owns CLIPBOARD_MANAGER, and when asked to
// SAVE_TARGETS it fetches the text from the clipboard's owner and keeps it.
class ClipboardManager {
public:
    ClipboardManager() : thread_([this] { run(); }) {
        for (int i = 0; i < 400 && !ready_; ++i)
            std::this_thread::sleep_for(5ms);
    }
    ~ClipboardManager() {
        stop_ = true;
        thread_.join();
    }
    bool ready() const { return ready_; }
    // What the manager took over (once the owner handed it).
    std::string saved() {
        for (int i = 0; i < 400 && !done_; ++i)
            std::this_thread::sleep_for(5ms);
        return done_ ? saved_ : std::string();
    }

private:
    void run() {
        Display* d = XOpenDisplay(nullptr);
        if (d == nullptr) return;
        const ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        const Atom manager = XInternAtom(d, "CLIPBOARD_MANAGER", False);
        const Atom saveTargets = XInternAtom(d, "SAVE_TARGETS", False);
        const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
        const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
        const Atom property = XInternAtom(d, "MANAGED", False);
        XSetSelectionOwner(d, manager, w, CurrentTime);
        XSync(d, False);
        ready_ = XGetSelectionOwner(d, manager) == w;
        XSelectionRequestEvent pending{};
        bool saving = false;
        while (!stop_) {
            while (XPending(d) > 0) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type == SelectionRequest && e.xselectionrequest.target == saveTargets) {
                    pending = e.xselectionrequest;
                    saving = true;
                    XConvertSelection(d, clipboard, utf8, property, w, CurrentTime);
                    XFlush(d);
                } else if (e.type == SelectionNotify && saving) {
                    unsigned char* data = nullptr;
                    Atom type = 0;
                    int format = 0;
                    unsigned long count = 0, after = 0;
                    if (e.xselection.property != None &&
                        XGetWindowProperty(d, w, property, 0, 1 << 20, True, AnyPropertyType, &type,
                                           &format, &count, &after, &data) == Success &&
                        data != nullptr) {
                        saved_ = std::string(reinterpret_cast<char*>(data), count);
                        XFree(data);
                    }
                    XSelectionEvent reply{};
                    reply.type = SelectionNotify;
                    reply.requestor = pending.requestor;
                    reply.selection = pending.selection;
                    reply.target = pending.target;
                    reply.property = pending.property;
                    reply.time = pending.time;
                    XSendEvent(d, pending.requestor, False, NoEventMask,
                               reinterpret_cast<XEvent*>(&reply));
                    XFlush(d);
                    saving = false;
                    done_ = true;
                }
            }
            std::this_thread::sleep_for(2ms);
        }
        XDestroyWindow(d, w);
        XCloseDisplay(d);
    }

    std::atomic<bool> stop_{false};
    std::atomic<bool> ready_{false};
    std::atomic<bool> done_{false};
    std::string saved_;
    std::thread thread_;
};

int threadCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

class FeedbackWindowTest : public test::HostedEditorTest {
protected:
    // Clicks FEEDBACK and lets the plug-in run until the click's report and frame are on disk.
    void pressFeedback() {
        x->movePointer(kFeedbackX, kFeedbackY);
        x->button(1, true);
        x->button(1, false);
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < end &&
               (files("reports").empty() || files("screenshots").empty()))
            idle(1);
    }
    // The one report the press wrote.
    std::vector<fs::path> files(const char* folder) const {
        std::vector<fs::path> out;
        const fs::path dir = fs::path(config.path()) / "TavrenAudio" / "Feedback" / folder;
        if (fs::exists(dir))
            for (const auto& entry : fs::directory_iterator(dir))
                out.push_back(entry.path());
        return out;
    }

    test::ConfigHome config;
    test::TempFolder home;
    test::ScopedVariable homeVariable{"HOME", home.path()}; // no developer workspace
};

TEST_F(FeedbackWindowTest, ClickSavesReportAndTheWindowsFrame) {
    pressFeedback();
    const auto reports = files("reports");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].extension(), ".json");
    EXPECT_EQ(reports[0].stem().string().rfind("TavrenGrind_", 0), 0u) << reports[0];
    const auto pictures = files("screenshots");
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].stem(), reports[0].stem());
    const std::string bmp = test::readFile(pictures[0].string());
    ASSERT_GE(bmp.size(), 54u);
    const auto le32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 3])) << 24;
    };
    const auto width = static_cast<std::uint32_t>(kWindowWidth);
    const auto height = static_cast<std::uint32_t>(kWindowHeight);
    EXPECT_EQ(le32(18), width);
    EXPECT_EQ(le32(22), height);
    EXPECT_EQ(bmp.size(), 54u + width * 3u * height); // rows of 3 bytes a pixel need no padding
    // The first stored row is the frame's bottom one: compare a pixel with what the window shows.
    const std::uint32_t shown = x->childPixel(600, kWindowHeight - 1);
    const std::size_t at = 54 + 600 * 3;
    const std::uint32_t saved =
        static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at])) |
        static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 1])) << 8 |
        static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 2])) << 16;
    EXPECT_EQ(saved, shown);
}

TEST_F(FeedbackWindowTest, AnotherClientPastesTheSummaryWhileTheEditorIsOpen) {
    pressFeedback();
    const auto reports = files("reports");
    ASSERT_EQ(reports.size(), 1u);
    const auto pump = [this] { idle(1); };
    const std::optional<std::string> text = pasteClipboard("UTF8_STRING", pump);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->rfind(
                  "### Tavren Audio Diagnostic Report (`" + reports[0].stem().string() + "`)\n", 0),
              0u)
        << *text;
    EXPECT_NE(text->find("- **Local Report File**: `" + reports[0].string() + "`\n"),
              std::string::npos);
    EXPECT_EQ(text->substr(text->size() - 11), "</details>\n");
    EXPECT_EQ(pasteClipboard("STRING", pump), text) << "an ASCII summary is the same in Latin-1";
    const std::optional<std::string> targets = pasteClipboard("TARGETS", pump);
    ASSERT_TRUE(targets.has_value());
    for (const char* name : {"TARGETS", "UTF8_STRING", "STRING"})
        EXPECT_NE(targets->find(std::string(name) + " "), std::string::npos) << *targets;
    EXPECT_FALSE(pasteClipboard("image/png", pump).has_value()) << "refused, not made up";
}

TEST_F(FeedbackWindowTest, ClosingTheEditorHandsTheSummaryToTheClipboardManager) {
    ClipboardManager manager;
    ASSERT_TRUE(manager.ready());
    pressFeedback();
    const auto pump = [this] { idle(1); };
    const std::optional<std::string> text = pasteClipboard("UTF8_STRING", pump);
    ASSERT_TRUE(text.has_value());
    plugin->dispatch(vst::effEditClose);
    EXPECT_EQ(manager.saved(), *text);
}

TEST_F(FeedbackWindowTest, ClosingWithoutAClipboardManagerDoesNotWait) {
    pressFeedback();
    plugin->dispatch(vst::effEditClose);
    // Nobody owns CLIPBOARD any more: a paste gets a refusal, not the closed window's silence.
    EXPECT_FALSE(pasteClipboard("UTF8_STRING", [] {}).has_value());
}

#ifdef TAVREN_HOOKS_PLUGIN
// The test build, told to give each phase of the relay's POST half a second: the silent relay is
// left as the shipped time-outs would leave it, only sooner (feedback_relay_server_test waits
// those out).
class FeedbackRelayWindowTest : public FeedbackWindowTest {
protected:
    std::string pluginPath() override { return TAVREN_HOOKS_PLUGIN; }
    void beforeEditorOpens() override {
        // Bound while the instance holds the library, and let go at once, so that the press's
        // thread and the instance are the library's only users.
        void* library = platform::openLibrary(TAVREN_HOOKS_PLUGIN);
        ASSERT_NE(library, nullptr) << platform::libraryError();
        void (*setRelayPhase)(int) = nullptr;
        test::bindHook(library, "tavrenTestSetRelayPhase", setRelayPhase);
        setRelayPhase(500);
        platform::closeLibrary(library);
    }
};
#else
using FeedbackRelayWindowTest = FeedbackWindowTest;
#endif

TEST_F(FeedbackRelayWindowTest, TheRelayThreadOutlivesTheInstanceAndTheLibraryAndEndsOnItsTimeOut) {
    test::SilentRelay relay;
    ASSERT_GT(relay.port(), 0);
    fs::create_directories(fs::path(config.path()) / "TavrenAudio");
    test::writeFile(config.file("TavrenAudio/settings.ini"),
                    "[Feedback]\nRelayUrl=http://127.0.0.1:" + std::to_string(relay.port()) +
                        "/relay\n");
    const int threadsBefore = threadCount();
    pressFeedback();
    const std::string request = relay.takeRequest();
    ASSERT_EQ(request.rfind("POST /v1/feedback HTTP/1.1\r\n", 0), 0u) << request;
    // The host closes everything and lets the library go while the send still waits.
    plugin->dispatch(vst::effEditClose);
    plugin->close();
    plugin.reset();
    EXPECT_TRUE(relay.clientGaveUp()) << "the relay thread did not end its request";
    int threadsAfter = threadCount();
    for (int i = 0; i < 1500 && threadsAfter > threadsBefore; ++i) {
        std::this_thread::sleep_for(10ms);
        threadsAfter = threadCount();
    }
    EXPECT_LE(threadsAfter, threadsBefore) << "the relay thread is still there";
}

} // namespace
} // namespace tavren
