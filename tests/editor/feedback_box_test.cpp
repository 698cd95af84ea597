// The FEEDBACK press's question through the built plug-in on a real X server: the message box
// shows what the capture did (also when a part of it failed), the keys and clicks a producer
// uses answer it, and Yes opens the reports folder with the desktop's opener.
#include "editor/editor_layout.h"
#include "platform/gfx.h"
#include "platform/message_box_layout.h"
#include "platform/window.h"
#include "tests/editor/hosted_editor.h"
#include "tests/support/temp_folder.h"
#include "tools/host/hosted_plugin.h"
#include "vst/aeffect.h"

#include <gtest/gtest.h>

// After the test framework, whose names the X headers' macros would otherwise replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tavren {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace layout = window::message_box_layout;

// The FEEDBACK button's centre at 100 percent, in pixels.
constexpr int kFeedbackX =
    (tavren::layout::feedbackRect.left + tavren::layout::feedbackRect.right) / 2;
constexpr int kFeedbackY =
    (tavren::layout::feedbackRect.top + tavren::layout::feedbackRect.bottom) / 2;
constexpr const char* kTitle = "Tavren Feedback Shield";

struct Dialog {
    ::Window id = 0;
    int x = 0, y = 0, width = 0, height = 0; // x, y from the test host's origin
    std::string name;
};

class FeedbackBoxTest : public test::HostedEditorTest {
protected:
    void SetUp() override {
        // The desktop's opener, first on PATH, writes down what it was asked to open.
        fs::create_directories(tools.file("bin"));
        const std::string opener = tools.file("bin/xdg-open");
        test::writeFile(opener, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\" >> '" +
                                    calls() + "'; done\necho >> '" + calls() + "'\n");
        ::chmod(opener.c_str(), 0755);
        HostedEditorTest::SetUp();
        if (!hostReady()) return;
        observer = XOpenDisplay(nullptr);
        ASSERT_NE(observer, nullptr);
    }
    void TearDown() override {
        HostedEditorTest::TearDown();
        if (observer != nullptr) XCloseDisplay(observer);
    }
    // Presses one after another go to places apart, or they would make a double click.
    void pressFeedback(int offset = 0) {
        x->movePointer(kFeedbackX + offset, kFeedbackY);
        x->button(1, true);
        idle();
        x->button(1, false);
        idle();
    }
    std::string calls() const { return tools.file("calls.txt"); }
    // The opener's calls once count of them are there (it runs detached); bounded.
    std::string opened(std::size_t count) {
        std::string text;
        for (int i = 0; i < 1000; ++i) {
            text = test::readFile(calls());
            std::size_t lines = 0;
            for (const char c : text)
                lines += c == '\n';
            if (lines >= count) break;
            idle(1);
        }
        return text;
    }
    std::string reportsFolder() const { return config.file("TavrenAudio/Feedback/reports"); }
    std::string reportId() const {
        const fs::path dir = reportsFolder();
        if (fs::exists(dir))
            for (const auto& entry : fs::directory_iterator(dir))
                return entry.path().stem().string();
        return {};
    }

    // The mapped window transient for the host's, idling the plug-in until it is there.
    Dialog waitForDialog() {
        Dialog seen;
        const auto parent = reinterpret_cast<std::uintptr_t>(x->parent());
        for (int round = 0; round < 500 && seen.id == 0; ++round) {
            idle(1);
            ::Window root = 0, up = 0, *children = nullptr;
            unsigned count = 0;
            XQueryTree(observer, DefaultRootWindow(observer), &root, &up, &children, &count);
            for (unsigned i = 0; i < count && seen.id == 0; ++i) {
                ::Window owner = 0;
                XWindowAttributes a{};
                if (XGetTransientForHint(observer, children[i], &owner) == 0 || owner != parent)
                    continue;
                if (XGetWindowAttributes(observer, children[i], &a) == 0 ||
                    a.map_state != IsViewable)
                    continue;
                seen = {children[i], a.x - x->originX(), a.y - x->originY(), a.width, a.height, {}};
            }
            if (children != nullptr) XFree(children);
        }
        if (seen.id == 0) return seen;
        XTextProperty text{};
        if (XGetTextProperty(observer, seen.id, &text, XInternAtom(observer, "_NET_WM_NAME", 0))) {
            seen.name.assign(reinterpret_cast<char*>(text.value), text.nitems);
            XFree(text.value);
        }
        // Drawn and holding the keys before the test looks or types.
        idle(6);
        return seen;
    }
    bool dialogGone(::Window id) {
        for (int round = 0; round < 200; ++round) {
            XSync(observer, False);
            XWindowAttributes a{};
            const XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
            const bool exists = XGetWindowAttributes(observer, id, &a) != 0;
            XSync(observer, False);
            XSetErrorHandler(before);
            if (!exists) return true;
            idle(1);
        }
        return false;
    }
    // Whether one of the dialog's text rows shows the line exactly as the box draws text: the
    // line drawn here with the same font and colours, compared pixel for pixel.
    bool showsLine(const Dialog& d, const std::string& line) {
        const window::MessageBoxLook look;
        const int left = layout::kTextLeft;
        const int width = d.width - layout::kMargin - left;
        gfx::Layer expected;
        if (width <= 0 || !expected.create(d.width, layout::kLineHeight)) return false;
        {
            gfx::DrawContext dc(expected);
            dc.clear(look.background);
            gfx::TextFormat format;
            format.noWrap = true;
            format.ellipsis = true;
            dc.drawText(line, gfx::loadFont("Segoe UI", layout::kFontSize, false),
                        gfx::Brush::solid(look.text),
                        {static_cast<float>(left), 0.0f, static_cast<float>(width),
                         static_cast<float>(layout::kLineHeight)},
                        format);
        }
        const int rows =
            (d.height - 2 * layout::kMargin - layout::kButtonHeight - layout::kMargin) /
            layout::kLineHeight;
        for (int row = 0; row < rows; ++row) {
            XImage* image =
                XGetImage(observer, d.id, left, layout::kMargin + row * layout::kLineHeight,
                          static_cast<unsigned>(width), static_cast<unsigned>(layout::kLineHeight),
                          AllPlanes, ZPixmap);
            if (image == nullptr) continue;
            bool same = true;
            for (int py = 0; py < layout::kLineHeight && same; ++py)
                for (int px = 0; px < width && same; ++px)
                    same = (XGetPixel(image, px, py) & 0xFFFFFF) ==
                           (expected.pixel(left + px, py) & 0xFFFFFF);
            XDestroyImage(image);
            if (same) return true;
        }
        return false;
    }

    test::ConfigHome config;
    test::TempFolder home;
    test::ScopedVariable homeVariable{"HOME", home.path()}; // no developer workspace
    test::TempFolder tools;
    test::ScopedVariable pathVariable{"PATH", tools.file("bin") + ":/usr/bin:/bin"};
    Display* observer = nullptr;
};

TEST_F(FeedbackBoxTest, TheBoxSaysWhatTheCaptureDidAndYesOpensTheReportsFolder) {
    pressFeedback();
    const Dialog box = waitForDialog();
    ASSERT_NE(box.id, 0u) << "no message box after FEEDBACK";
    EXPECT_EQ(box.name, kTitle);
    const std::string id = reportId();
    ASSERT_FALSE(id.empty());
    const std::vector<std::string> lines{"TAVREN AUDIO // DIAGNOSTICS & FEEDBACK SHIELD",
                                         "✓ Full plugin state, telemetry & UI screenshot captured!",
                                         "✓ Diagnostic summary COPIED TO CLIPBOARD (Ctrl+V ready)!",
                                         "• Report ID: " + id,
                                         "Open your local Reports folder now?",
                                         "• [YES] : Open Local Reports Folder"};
    for (const std::string& line : lines)
        EXPECT_TRUE(showsLine(box, line)) << line;
    EXPECT_FALSE(showsLine(box, "✗ Screenshot could not be saved"));
    x->key(XK_Return); // Yes has the focus at first
    EXPECT_TRUE(dialogGone(box.id));
    EXPECT_EQ(opened(1), "[" + reportsFolder() + "]\n");
}

TEST_F(FeedbackBoxTest, AFailedScreenshotIsSaidSo) {
    fs::create_directories(config.file("TavrenAudio/Feedback"));
    test::writeFile(config.file("TavrenAudio/Feedback/screenshots"), "not a folder");
    pressFeedback();
    const Dialog box = waitForDialog();
    ASSERT_NE(box.id, 0u) << "no message box after FEEDBACK";
    EXPECT_TRUE(showsLine(box, "✓ Full plugin state & telemetry captured!"));
    EXPECT_TRUE(showsLine(box, "✗ Screenshot could not be saved"));
    EXPECT_FALSE(showsLine(box, "✓ Full plugin state, telemetry & UI screenshot captured!"));
    x->key(XK_Escape);
    EXPECT_TRUE(dialogGone(box.id));
}

TEST_F(FeedbackBoxTest, KeysAndClicksAnswerAndOnlyYesOpensAnything) {
    struct Case {
        const char* name;
        unsigned long keysym; // 0: a click instead
        int clickButton;      // 0 Yes, 1 No
    };
    const Case cases[] = {
        {"Escape", XK_Escape, -1}, {"Tab to No, Enter", XK_Tab, -1}, {"click No", 0, 1},
        {"click Yes", 0, 0},       {"Enter on Yes", XK_Return, -1},
    };
    int offset = -30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pressFeedback(offset);
        offset += 12;
        const Dialog box = waitForDialog();
        ASSERT_NE(box.id, 0u);
        if (c.keysym == XK_Tab) {
            x->key(XK_Tab);
            x->key(XK_Return);
        } else if (c.keysym != 0) {
            x->key(c.keysym);
        } else {
            x->movePointer(box.x + layout::buttonLeft(box.width, c.clickButton, 2) +
                               layout::kButtonWidth / 2,
                           box.y + layout::buttonTop(box.height) + layout::kButtonHeight / 2);
            x->button(1, true);
            x->button(1, false);
        }
        EXPECT_TRUE(dialogGone(box.id));
    }
    // The three No answers opened nothing: the two Yes answers are the only calls.
    const std::string line = "[" + reportsFolder() + "]\n";
    EXPECT_EQ(opened(2), line + line);
}

} // namespace
} // namespace tavren
