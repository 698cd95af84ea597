// The plug-in's own message box on a real X server: where it appears and how, that it is sized to
// its text, and what Enter, Escape, Tab, the arrows and clicks answer.
#include "platform/message_box_layout.h"
#include "platform/window.h"
#include "tests/editor/x_test_host.h"

#include <gtest/gtest.h>

// After the test framework, whose names the X headers' macros would otherwise replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tavren::window {
namespace {

using namespace std::chrono_literals;
namespace layout = message_box_layout;

// Opens the dialog from a plug-in window inside a host's parent window, then inspects it over a
// second X connection, as an unrelated client would. The owner has to be pumped for the dialog to
// appear and to answer, so the waiting helpers alternate pumping with short sleeps and give up
// after a fixed number of rounds. Answers come back through the owner's event callback and collect
// in a vector that the tests read.
constexpr const char* kTitle = "Send feedback?";
constexpr const char* kTwoLines = "Snapshot ready ✓\n• state — and picture";

// The dialog as another client sees it.
struct Seen {
    ::Window id = 0;
    // Kept relative to the host so that centring can be checked without knowing where the host's
    // window sits on the screen.
    int x = 0, y = 0, width = 0, height = 0; // x, y from the test host's origin
    std::string name;
    ::Window transientFor = 0;
    std::string type;
    std::string state;
};

// Returns the name of the first atom in the property, or an empty string when the property is
// absent, empty or not of type ATOM. Further atoms in the list are ignored.
std::string atomProperty(Display* d, ::Window w, const char* property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, 16, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && count > 0) {
        // Xlib returns 32-bit format items as an array of longs, which is why the bytes can be
        // read as Atom values even where a long has 64 bits.
        char* text = XGetAtomName(d, reinterpret_cast<Atom*>(data)[0]);
        name = text != nullptr ? text : "";
        if (text != nullptr) XFree(text);
    }
    // Xlib can allocate a buffer even for an empty property, so this does not depend on the count.
    if (data != nullptr) XFree(data);
    return name;
}

class MessageBoxTest : public test::XHostTest {
protected:
    void SetUp() override {
        XHostTest::SetUp();
        if (!hostReady()) return;
        x->createParent(800, 600);
        // A connection of its own sees just what the server knows, so a request still sitting in
        // the plug-in's output buffer cannot make a check pass.
        observer = XOpenDisplay(nullptr);
        ASSERT_NE(observer, nullptr);
        Options options;
        options.className = "TavrenGrindV10Editor";
        options.width = 600;
        options.height = 400;
        window = create(x->parent(), options, &record, this);
        ASSERT_NE(window, nullptr);
    }
    // The plug-in's window goes before the host's teardown because it is a child of the host's
    // parent window. The observer is null if setup stopped early.
    void TearDown() override {
        destroy(window);
        if (observer != nullptr) XCloseDisplay(observer);
        XHostTest::TearDown();
    }
    // The owner's callback, with the fixture as its context pointer, so the fixture must outlive
    // the window. Events of other kinds are accepted and dropped.
    static bool record(void* self, const Event& e) {
        if (e.kind == EventKind::messageBoxClosed)
            static_cast<MessageBoxTest*>(self)->answers.push_back(e.choice);
        return true;
    }
    // The mapped window transient for the host's, pumping the owner until it is there.
    Seen waitForDialog() {
        Seen seen;
        const auto parent = reinterpret_cast<std::uintptr_t>(x->parent());
        // At most 500 rounds with 5 ms sleeps, so about two and a half seconds of sleeping before
        // an id of 0 reports failure.
        for (int round = 0; round < 500 && seen.id == 0; ++round) {
            pump(window);
            ::Window root = 0, up = 0, *children = nullptr;
            unsigned count = 0;
            // This lists the root's direct children, so the dialog is found only while no window
            // manager has put it inside a frame.
            XQueryTree(observer, DefaultRootWindow(observer), &root, &up, &children, &count);
            for (unsigned i = 0; i < count && seen.id == 0; ++i) {
                ::Window owner = 0;
                XWindowAttributes a{};
                if (XGetTransientForHint(observer, children[i], &owner) == 0 || owner != parent)
                    continue;
                // The transient hint can be present before the window is mapped. Waiting until it
                // is viewable matters for reading its pixels and for sending it keys.
                if (XGetWindowAttributes(observer, children[i], &a) == 0 ||
                    a.map_state != IsViewable)
                    continue;
                seen.id = children[i];
                seen.x = a.x - x->originX();
                seen.y = a.y - x->originY();
                seen.width = a.width;
                seen.height = a.height;
                seen.transientFor = owner;
            }
            if (children != nullptr) XFree(children);
            if (seen.id == 0) std::this_thread::sleep_for(5ms);
        }
        if (seen.id == 0) return seen;
        XTextProperty text{};
        if (XGetTextProperty(observer, seen.id, &text, XInternAtom(observer, "_NET_WM_NAME", 0))) {
            seen.name.assign(reinterpret_cast<char*>(text.value), text.nitems);
            XFree(text.value);
        }
        seen.type = atomProperty(observer, seen.id, "_NET_WM_WINDOW_TYPE");
        seen.state = atomProperty(observer, seen.id, "_NET_WM_STATE");
        // It takes the keys once mapped; let that happen before the test types.
        for (int round = 0; round < 20; ++round) {
            pump(window);
            std::this_thread::sleep_for(2ms);
        }
        return seen;
    }
    // Pumps until the answer arrives; 0 when none did.
    int waitForAnswer() {
        for (int round = 0; round < 500 && answers.empty(); ++round) {
            pump(window);
            std::this_thread::sleep_for(5ms);
        }
        return answers.empty() ? 0 : answers.back();
    }
    // True once the server no longer knows the window; one that is merely unmapped still counts as
    // present.
    bool dialogGone(::Window id) {
        XSync(observer, False);
        XWindowAttributes a{};
        // Asking about a destroyed window raises an X error, and Xlib's default handler would end
        // the process. The handler belongs to the whole process, so the sync before it leaves
        // earlier errors to the previous handler, and the sync after it collects late ones before
        // that handler returns.
        const XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        const bool exists = XGetWindowAttributes(observer, id, &a) != 0;
        XSync(observer, False);
        XSetErrorHandler(before);
        return !exists;
    }

    Display* observer = nullptr;
    Window* window = nullptr;
    std::vector<int> answers;
};

TEST_F(MessageBoxTest, AppearsAsADialogAboveTheHostsWindowSizedToItsText) {
    MessageBoxOptions box;
    box.title = kTitle;
    box.text = kTwoLines;
    box.buttons = MessageButtons::yesNoCancel;
    ASSERT_TRUE(openMessageBox(window, box));
    // The refused second call must leave the first dialog as it was, since the checks that follow
    // are made on that one.
    EXPECT_FALSE(openMessageBox(window, box)) << "one at a time";
    const Seen two = waitForDialog();
    ASSERT_NE(two.id, 0u);
    EXPECT_EQ(two.name, kTitle);
    EXPECT_EQ(two.type, "_NET_WM_WINDOW_TYPE_DIALOG");
    EXPECT_EQ(two.state, "_NET_WM_STATE_ABOVE");
    EXPECT_EQ(two.height, layout::boxHeight(2 * layout::kLineHeight));
    // Centred over the host's window.
    EXPECT_EQ(two.x, (800 - two.width) / 2);
    // The 800 by 600 is the parent's size from the setup, not the plug-in window's 600 by 400.
    // Integer division drops the half pixel of an odd size: a width of 301 gives x 249.
    EXPECT_EQ(two.y, (600 - two.height) / 2);
    // Text drawn where the first line goes: pixels there differ from the background.
    XImage* image =
        XGetImage(observer, two.id, layout::kTextLeft, layout::kMargin,
                  static_cast<unsigned>(two.width - layout::kTextLeft - layout::kMargin),
                  layout::kLineHeight, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int lit = 0;
    // Both colours are masked to 24 bits, so an alpha or padding byte cannot make a background
    // pixel count as text.
    for (int py = 0; py < image->height; ++py)
        for (int px = 0; px < image->width; ++px)
            lit += (XGetPixel(image, px, py) & 0xFFFFFF) != (box.look.background & 0xFFFFFF);
    XDestroyImage(image);
    EXPECT_GT(lit, 50);
    x->key(XK_Escape);
    EXPECT_EQ(waitForAnswer(), answerCancel);

    // Five lines: taller by three, and the long line makes it wider than the minimum.
    box.text = "one\ntwo\nthree\nfour\na line long enough to need more than the narrowest box "
               "the dialog has";
    ASSERT_TRUE(openMessageBox(window, box));
    const Seen five = waitForDialog();
    ASSERT_NE(five.id, 0u);
    EXPECT_EQ(five.height, two.height + 3 * layout::kLineHeight);
    // The exact width depends on the font in use, so only the lower bound is checked.
    EXPECT_GT(five.width, layout::kMinWidth);
    x->key(XK_Escape);
    EXPECT_EQ(waitForAnswer(), answerCancel);
}

TEST_F(MessageBoxTest, KeysAndClicksAnswerIt) {
    struct Press {
        unsigned long keysym;
        bool shift;
    };
    struct Case {
        const char* name;
        MessageButtons buttons;
        std::vector<Press> keys;
        // Counted from the left: 0 is Yes, 1 is No and 2 is Cancel.
        int clickButton; // after the keys; -1 none
        int answer;
    };
    const MessageButtons two = MessageButtons::yesNo;
    const MessageButtons three = MessageButtons::yesNoCancel;
    // The focus starts on Yes. Tab Tab Enter therefore goes to No, then Cancel, and answers
    // Cancel; Shift+Tab reaches Cancel in one step by wrapping. Escape answers Cancel where there
    // is such a button and No where there is not. The last case moves the focus to No first, to
    // show that a click answers for the button under the pointer.
    const Case cases[] = {
        {"Enter", two, {{XK_Return, false}}, -1, answerYes},
        {"Escape of two", two, {{XK_Escape, false}}, -1, answerNo},
        {"Escape of three", three, {{XK_Escape, false}}, -1, answerCancel},
        {"Tab Enter", three, {{XK_Tab, false}, {XK_Return, false}}, -1, answerNo},
        {"Tab Tab Enter",
         three,
         {{XK_Tab, false}, {XK_Tab, false}, {XK_Return, false}},
         -1,
         answerCancel},
        {"Shift+Tab wraps back", three, {{XK_Tab, true}, {XK_Return, false}}, -1, answerCancel},
        {"Right wraps round",
         two,
         {{XK_Right, false}, {XK_Right, false}, {XK_KP_Enter, false}},
         -1,
         answerYes},
        {"click No", two, {}, 1, answerNo},
        {"click Cancel", three, {}, 2, answerCancel},
        {"click Yes after Tab", three, {{XK_Tab, false}}, 0, answerYes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An answer left from the case before would end the wait at once and also spoil the count
        // of one.
        answers.clear();
        MessageBoxOptions box;
        box.title = kTitle;
        box.text = kTwoLines;
        box.buttons = c.buttons;
        ASSERT_TRUE(openMessageBox(window, box));
        const Seen seen = waitForDialog();
        ASSERT_NE(seen.id, 0u);
        for (const Press& p : c.keys)
            x->key(p.keysym, p.shift);
        if (c.clickButton >= 0) {
            // The buttons' positions depend on how many there are, so this has to agree with the
            // box that was opened.
            const int count = c.buttons == three ? 3 : 2;
            // The layout functions give places inside the dialog; adding the dialog's own position
            // and half a button aims at the button's middle.
            x->movePointer(seen.x + layout::buttonLeft(seen.width, c.clickButton, count) +
                               layout::kButtonWidth / 2,
                           seen.y + layout::buttonTop(seen.height) + layout::kButtonHeight / 2);
            x->button(1, true);
            x->button(1, false);
        }
        EXPECT_EQ(waitForAnswer(), c.answer);
        EXPECT_EQ(answers.size(), 1u);
        EXPECT_TRUE(dialogGone(seen.id));
        // The owner must also have forgotten the dialog, as the next case opens another on the
        // same window.
        EXPECT_FALSE(popupOpen(window));
    }
}

TEST_F(MessageBoxTest, ClosingTheOwnerClosesItUnanswered) {
    MessageBoxOptions box;
    box.title = kTitle;
    box.text = kTwoLines;
    ASSERT_TRUE(openMessageBox(window, box));
    const Seen seen = waitForDialog();
    ASSERT_NE(seen.id, 0u);
    destroy(window);
    // Cleared so that the teardown does not destroy the same window a second time.
    window = nullptr;
    EXPECT_TRUE(dialogGone(seen.id));
    // The fixture is still alive here, so an answer sent during the destruction would have been
    // recorded.
    EXPECT_TRUE(answers.empty());
}

} // namespace
} // namespace tavren::window
