// Hosts that tear the editor or the instance down from inside a request of ours, and a process
// that ends with the editor open: through the built plug-in on a real X server. The faults these
// guard against are uses of freed memory, which the sanitizer build turns into failures.
#include "editor/editor_layout.h"
#include "tests/editor/hosted_editor.h"
#include "tools/host/hosted_plugin.h"
#include "vst/aeffect.h"

#include <gtest/gtest.h>

// After the test framework, whose names the X headers' macros would otherwise replace.
#include <X11/Xlib.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace tavren {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = static_cast<int>(layout::kSurfaceWidth);
constexpr int kHeight = static_cast<int>(layout::kSurfaceHeight);
// The window at 80 percent.
constexpr int kZoomedWidth = kWidth * 4 / 5, kZoomedHeight = kHeight * 4 / 5;
constexpr int at(float layoutUnits) {
    return static_cast<int>(layoutUnits);
}
constexpr int kLampY = at(layout::kLampCentreY);
constexpr int kZoomLampX = at(layout::headerLamps[layout::lampZoom].centreX);
constexpr int kBypassX = at(layout::headerLamps[layout::lampBypass].centreX);
constexpr int kDriveX = at(layout::knobTable[1].x); // a right click resets it
constexpr int kDriveY = at(layout::knobTable[1].y);

class EditorReentryTest : public test::HostedEditorTest {
protected:
    EditorReentryTest() { idlePauseMs = 5; }
    void click(int px, int py, unsigned button = 1) {
        x->movePointer(px, py);
        idle(2);
        x->button(button, true);
        x->button(button, false);
        idle();
    }
};

TEST_F(EditorReentryTest, AHostThatAnswersTheSizeRequestWithANewFrameGetsTheEditorThere) {
    bool reopened = false;
    plugin->onRequest = [&](const host::HostRequest& r) {
        if (r.opcode != vst::audioMasterSizeWindow || reopened) return;
        reopened = true;
        plugin->dispatch(vst::effEditClose);
        x->destroyParent();
        x->createParent(static_cast<int>(r.index), static_cast<int>(r.value));
        EXPECT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, x->parent()), 1);
    };
    click(kZoomLampX, kLampY);
    ASSERT_TRUE(reopened);
    plugin->onRequest = nullptr;
    ASSERT_TRUE(x->watchChild());
    x->exposeChild(0, 0, kZoomedWidth, kZoomedHeight);
    EXPECT_GT(x->firstDrawing([this] { idle(); }), 0) << "the new window paints";
    const test::ChildWindow child = x->child();
    EXPECT_EQ(child.width, 912);
    EXPECT_EQ(child.height, 544);
    static_assert(kZoomedWidth == 912 && kZoomedHeight == 544);
    EXPECT_EQ(x->childCount(), 1);
}

// The same request torn down in each of the ways a host can, from inside its answer to our
// automation; after it the editor is gone and nothing else happened.
TEST_F(EditorReentryTest, ClosingFromInsideTheAutomationOfAClick) {
    struct Case {
        const char* name;
        int x, y;
        unsigned button;
        bool wholeInstance;
    };
    const Case cases[] = {
        {"reset click, effEditClose", kDriveX, kDriveY, 3, false},
        {"bypass lamp, effEditClose", kBypassX, kLampY, 1, false},
        {"reset click, effClose", kDriveX, kDriveY, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!plugin) {
            plugin = std::make_unique<host::HostedPlugin>(host::defaultPluginPath());
            ASSERT_TRUE(plugin->loaded());
        }
        if (x->childCount() == 0) {
            ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, x->parent()), 1);
            idle();
        }
        int automations = 0;
        plugin->onRequest = [&](const host::HostRequest& r) {
            if (r.opcode != vst::audioMasterAutomate) return;
            if (++automations > 1) return;
            if (c.wholeInstance)
                plugin->close();
            else
                plugin->dispatch(vst::effEditClose);
        };
        click(c.x, c.y, c.button);
        idle();
        EXPECT_EQ(automations, 1) << "a closed instance asks nothing more";
        EXPECT_EQ(x->childCount(), 0);
        plugin->onRequest = nullptr;
        if (c.wholeInstance) {
            EXPECT_EQ(plugin->dispatch(vst::effEditIdle), 0) << "the record leads nowhere now";
            plugin.reset();
        }
    }
}

int laterHandlerCalls = 0;
int laterHostHandler(Display*, XErrorEvent*) {
    ++laterHandlerCalls;
    return 0;
}

TEST_F(EditorReentryTest, AHandlerTheHostInstallsAfterOursStaysAfterTheEditorCloses) {
    XErrorHandler before = XSetErrorHandler(laterHostHandler);
    plugin->dispatch(vst::effEditClose);
    XErrorHandler now = XSetErrorHandler(before);
    EXPECT_EQ(now, &laterHostHandler);
}

// The host's X error arrives after the plug-in's static objects are gone, while the editor's
// handler is still installed (nobody closed the editor). A child process, so that the exit is a
// real one; the sanitizer build's report ends it with a failing status.
TEST(EditorProcessExitTest, ExitingWithTheEditorOpenIsClean) {
    const std::string why = test::ensureXServer();
    if (!why.empty()) GTEST_SKIP() << "no X server for the window tests: " << why;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        static Display* hostDisplay = XOpenDisplay(nullptr);
        if (hostDisplay == nullptr) _exit(3);
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }); // the host's own
        // Registered before the plug-in makes its statics, so it runs after they are destroyed.
        std::atexit([] {
            XMapWindow(hostDisplay, 0x7FFFFF0);
            XSync(hostDisplay, False);
        });
        const ::Window parent = XCreateSimpleWindow(hostDisplay, DefaultRootWindow(hostDisplay), 0,
                                                    0, kWidth, kHeight, 0, 0, 0);
        XMapWindow(hostDisplay, parent);
        XSync(hostDisplay, False);
        auto* plugin = new host::HostedPlugin(host::defaultPluginPath());
        if (!plugin->loaded()) _exit(4);
        void* handle = reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent));
        if (plugin->dispatch(vst::effEditOpen, 0, 0, handle) != 1) _exit(5);
        for (int i = 0; i < 10; ++i)
            plugin->dispatch(vst::effEditIdle);
        std::exit(0); // the editor open, the instance never closed
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace tavren
