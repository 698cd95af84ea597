// A click on the update badge through the built plug-in (its test build) in an embedding test
// host on an X server, against a local release server: the check runs, the panel opens with the
// state the check found, and the choice made with real input is carried out with the opener
// found on PATH (a recording one here) while the host idles the editor as it would.
#include "platform/library.h"
#include "tests/editor/x_test_host.h"
#include "tests/support/temp_folder.h"
#include "tools/host/hosted_plugin.h"
#include "vst/aeffect.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

// After the test framework, whose names the X headers' macros would otherwise replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using tavren::test::readFile;
using tavren::test::ScopedVariable;
using tavren::test::TempFolder;
using tavren::test::writeFile;

// The build number and version are higher than those in kCurrent, which the test expects to be
// reported as up to date.
const std::string kAvailable =
    R"({"TavrenGrind": {"version": "1.0.1", "build": 20261201, "url": "https://releases.invalid/",
        "notes": "Smoother dive"}})";
const std::string kCurrent =
    R"({"TavrenGrind": {"version": "1.0.0", "build": 20261125, "url": "https://releases.invalid/",
        "notes": "Current"}})";

// The badge's centre in the editor's pixels (the editor opens at scale 1).
constexpr int kBadgeX = (860 + 932) / 2;
// The middle of rows 11 and 37, so 24; the column works out the same way as 896.
constexpr int kBadgeY = (11 + 37) / 2;

class BadgeClickOnX : public testing::Test {
protected:
    // The environment is changed before SetUp loads the plug-in, so it sees the temporary home
    // from the start. The folder's bin comes first on PATH, which lets the recording xdg-open win
    // over an installed one.
    BadgeClickOnX()
        : homeVariable_("HOME", home_.path()),
          configVariable_("XDG_CONFIG_HOME", home_.file(".config")),
          pathVariable_("PATH", home_.file("bin") + ":" + std::string(std::getenv("PATH"))) {}

    void SetUp() override {
        const std::string why = tavren::test::ensureXServer();
        if (!why.empty()) GTEST_SKIP() << why;
        fs::create_directories(home_.file("bin"));
        const std::string opener = home_.file("bin/xdg-open");
        // The script writes its arguments to a second file and then renames it, so once "opened"
        // exists it is complete. The test can therefore wait for the file to appear and read it at
        // once.
        writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + home_.file("opened.part") +
                              "\"\nmv \"" + home_.file("opened.part") + "\" \"" +
                              home_.file("opened") + "\"\n");
        ::chmod(opener.c_str(), 0755);

        // The handler reads manifest_ at each request, so a case changes what the next check finds
        // by assigning it before the click.
        server_.Get("/ferrowe/tavren-release/main/version_manifest.json",
                    [this](const httplib::Request&, httplib::Response& response) {
                        response.set_content(manifest_, "application/json");
                    });
        port_ = server_.bind_to_any_port("127.0.0.1");
        serverThread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits up to about five seconds for the server to listen, since stop() has no effect on a
        // server that is not running yet.
        for (int i = 0; i < 5000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));

        // The library is opened here only to reach its test function. The plug-in host below opens
        // the same path, and the loader shares one image between both, so the address set here is
        // the one the plug-in uses.
        library_ = tavren::platform::openLibrary(TAVREN_HOOKS_PLUGIN);
        ASSERT_NE(library_, nullptr) << tavren::platform::libraryError();
        setOrigin_ = reinterpret_cast<void (*)(const char*)>(
            tavren::platform::findSymbol(library_, "tavrenTestSetUpdateOrigin"));
        ASSERT_NE(setOrigin_, nullptr);
        // Has to come before the click that starts the check, or the request would not go to the
        // local server.
        setOrigin_(("http://127.0.0.1:" + std::to_string(port_)).c_str());

        x_ = std::make_unique<tavren::test::XTestHost>();
        ASSERT_TRUE(x_->connected());
        x_->createParent(1140, 680);
        plugin_ = std::make_unique<tavren::host::HostedPlugin>(TAVREN_HOOKS_PLUGIN);
        ASSERT_TRUE(plugin_->loaded()) << plugin_->error();
        ASSERT_EQ(plugin_->dispatch(vst::effEditOpen, 0, 0, x_->parent()), 1);
        ASSERT_TRUE(x_->watchChild());
        ASSERT_GT(x_->firstDrawing([this] { idle(); }), 0);
        // A second connection, used to look for the panel and read its pixels apart from the one
        // the test host keeps for itself.
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
    }
    // googletest also calls this after SetUp was skipped or stopped at a failed assertion, so each
    // part is checked before it is released. The editor closes while its parent window still
    // exists, and the origin is reset before the library is closed, because setOrigin_ points into
    // that library.
    void TearDown() override {
        if (plugin_) plugin_->dispatch(vst::effEditClose);
        plugin_.reset();
        x_.reset();
        if (display_ != nullptr) XCloseDisplay(display_);
        if (setOrigin_ != nullptr) setOrigin_(nullptr);
        if (library_ != nullptr) tavren::platform::closeLibrary(library_);
        server_.stop();
        if (serverThread_.joinable()) serverThread_.join();
    }

    void idle(int rounds = 2) {
        for (int i = 0; i < rounds; ++i) {
            plugin_->dispatch(vst::effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
        }
    }
    // Keeps the editor idling while it waits, as the plug-in relies on the host's idle calls. The
    // 300 rounds of at least 8 ms give a condition 2.4 seconds or more before this returns false.
    bool idleUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 300; ++i) {
            idle(1);
            x_->settle();
            if (done()) return true;
        }
        return false;
    }
    // The panel's top-level window, 0 while there is none on the screen.
    ::Window panelWindow() {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        // Only direct children of the root window are searched. If the query fails, count stays 0
        // and children stays null, and the result is 0.
        XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
        for (unsigned i = 0; i < count && found == 0; ++i) {
            XClassHint hint{};
            if (XGetClassHint(display_, children[i], &hint) == 0) continue;
            XWindowAttributes a{};
            // A window that exists but is not shown does not count, so the same function serves to
            // wait for the panel to open and to close.
            if (std::string(hint.res_class) == "TavrenUpdatePanelModalCls" &&
                XGetWindowAttributes(display_, children[i], &a) != 0 && a.map_state == IsViewable)
                found = children[i];
            // XGetClassHint allocates both strings and leaves them to the caller. When it fails
            // there is nothing to free, which is why the loop may skip ahead above.
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        if (children != nullptr) XFree(children);
        return found;
    }
    std::uint32_t pixel(::Window w, float designX, float designY, float scale) {
        XImage* image = XGetImage(display_, w, static_cast<int>(designX * scale),
                                  static_cast<int>(designY * scale), 1, 1, AllPlanes, ZPixmap);
        // Zero stands for a failed read. It equals none of the status colours the cases expect, so
        // idleUntil simply tries again.
        if (image == nullptr) return 0;
        // Keeps the 24 colour bits and drops whatever the visual puts above them.
        const auto value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
        XDestroyImage(image);
        return value;
    }

    // Declared before the three variables because members are built in this order and the
    // variables take their values from its path. They are also destroyed first, so the environment
    // is restored while the folder still exists.
    TempFolder home_;
    ScopedVariable homeVariable_;
    ScopedVariable configVariable_;
    ScopedVariable pathVariable_;
    httplib::Server server_;
    std::string manifest_;
    int port_ = 0;
    std::thread serverThread_;
    void* library_ = nullptr;
    void (*setOrigin_)(const char*) = nullptr;
    std::unique_ptr<tavren::test::XTestHost> x_;
    std::unique_ptr<tavren::host::HostedPlugin> plugin_;
    Display* display_ = nullptr;
};

TEST_F(BadgeClickOnX, TheCheckOpensThePanelWithWhatItFoundAndTheChoiceIsCarriedOut) {
    struct Case {
        const char* what;
        std::string manifest;
        std::uint32_t status;
        bool portal; // press RELEASE PORTAL; else Escape
    };
    // One plug-in lives through all three cases, so the panel has to open again after it was
    // closed. A failed check is expected to show the same colour as being up to date.
    const Case cases[] = {
        {"an update, then the portal", kAvailable, 0xEAB308, true},
        {"up to date, then Escape", kCurrent, 0x2DB987, false},
        {"a check that fails, then Escape", "not a manifest", 0x2DB987, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manifest_ = c.manifest;
        // Removes the record of the case before, which would otherwise look like an opener started
        // by this one.
        fs::remove(home_.file("opened"));
        x_->movePointer(kBadgeX, kBadgeY);
        idle();
        // Past the double-click time, so the press is a click of its own.
        for (int i = 0; i < 70; ++i)
            idle(1);
        x_->button(1, true);
        x_->button(1, false);
        ASSERT_TRUE(idleUntil([&] { return panelWindow() != 0; })) << "the panel opens";
        const ::Window panel = panelWindow();
        XWindowAttributes a{};
        XGetWindowAttributes(display_, panel, &a);
        // The panel's design is 500 units wide, so a window of 750 pixels means a scale of 1.5,
        // and the status point at 23, 22 is read at pixel 34, 33.
        const float scale = static_cast<float>(a.width) / 500.0f;
        // The colour is polled rather than read once, because the panel can be on the screen
        // before it has drawn its state.
        EXPECT_TRUE(idleUntil([&] { return pixel(panel, 23, 22, scale) == c.status; }));

        if (c.portal) {
            int px = 0, py = 0;
            ::Window child = 0;
            // The button's place in the panel is first turned into screen coordinates. movePointer
            // counts from the test host's origin, so that origin is subtracted afterwards.
            XTranslateCoordinates(display_, panel, DefaultRootWindow(display_),
                                  static_cast<int>(300 * scale), static_cast<int>(288 * scale), &px,
                                  &py, &child);
            x_->movePointer(px - x_->originX(), py - x_->originY());
            idle();
            x_->button(1, true);
            x_->button(1, false);
        } else {
            x_->key(XK_Escape);
        }
        EXPECT_TRUE(idleUntil([&] { return panelWindow() == 0; })) << "the panel closes";
        if (c.portal) {
            // The opener is a separate process, so its record can appear some time after the panel
            // has closed.
            EXPECT_TRUE(idleUntil([&] { return fs::exists(home_.file("opened")); }));
            EXPECT_EQ(readFile(home_.file("opened")),
                      "https://" TAVREN_PAGES_HOST "/tavren-release/\n");
        } else {
            // Ten more rounds, at least 80 ms, give an opener started by mistake the chance to
            // leave its record before the file is declared absent.
            idle(10);
            EXPECT_FALSE(fs::exists(home_.file("opened")));
        }
    }
}

} // namespace
