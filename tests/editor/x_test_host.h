// The host's side of the editor window tests: an X server (the one in DISPLAY, or an Xvfb this
// process starts), a top-level parent window as a host frame would offer, and a way to see
// what the plug-in's window does on the server: its geometry, name, shape, pixels and how much
// of it was drawn (through the DAMAGE extension).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavren::test {

// Makes sure DISPLAY names a working X server: the one in DISPLAY, the one the test run shares
// (TAVREN_X_DISPLAY_FILE names the file with its display), or an Xvfb this process starts on a
// free display. Empty when a server is there, else the reason why none could be started.
std::string ensureXServer();
// Starts an Xvfb of this process's own and points DISPLAY at it, for a test that ends its server.
std::string startOwnXServer();

// Ends the Xvfb this process started, if it started one.
void stopServerNow();

struct ChildWindow {
    unsigned long id = 0;
    int width = 0;
    int height = 0;
    bool mapped = false;
};

class XTestHost {
public:
    XTestHost();
    ~XTestHost();
    XTestHost(const XTestHost&) = delete;
    XTestHost& operator=(const XTestHost&) = delete;

    bool connected() const { return display_ != nullptr; }
    // Ends the X server under everyone's feet; false (nothing done) when the server is not one
    // this process started. The host's own connection survives as a broken one.
    bool stopServer();
    // A new mapped top-level window of the size, the parent the plug-in gets.
    void* createParent(int width, int height);
    // A mapped top-level window of the first size holding, at its top-left corner, a mapped
    // frame window of the second: the frame is the parent the plug-in gets, as in hosts that
    // put their own frame between the plug-in and the top-level window.
    void* createFramedParent(int topWidth, int topHeight, int width, int height);
    void destroyParent();
    void* parent() const;
    // Whether the top-level window of createFramedParent is mapped.
    bool topLevelMapped();

    // Children of the parent window as the server knows them now.
    int childCount();
    ChildWindow child(); // the first child, id 0 when none
    std::string childName();
    std::string childClass();
    // Whether the child's bounding shape contains the point (client pixels).
    bool shapeContains(int x, int y);
    // One pixel of the child as the server holds it, 0xRRGGBB.
    std::uint32_t childPixel(int x, int y);
    // The child's pixels (0xRRGGBB) of a rectangle, row by row, read in one request after the
    // server has settled once; empty when there is no child or the area is off the window.
    std::vector<std::uint32_t> childPixels(int x, int y, int width, int height);

    // Resizes the child as a host might.
    void resizeChild(int width, int height);
    // Makes the server send the child an Expose for the area (client pixels).
    void exposeChild(int x, int y, int width, int height);
    // Waits until the server has handled what the plug-in sent on its own connection.
    void settle();

    // Starts counting what is drawn into the child (call before the first effEditIdle).
    bool watchChild();
    // Lets the server finish, then returns the area drawn into the child since the last call,
    // in pixels.
    long long drawnArea();

    // Where this process's windows sit on the screen: the top-left corner of the place it holds
    // on a shared server (0, 0 on a server of its own).
    int originX() const;
    int originY() const;

    // Input as a user makes it (XTEST), in pixels from the origin: the parent sits there, so
    // these are also parent pixels.
    void movePointer(int x, int y);
    void button(unsigned button, bool press);
    // A keysym the server's keyboard map lacks (the keypad comma of a German layout on a US
    // map) is first given a keycode nobody uses, as that layout would have it.
    void key(unsigned long keysym, bool shift = false);
    // Holds Shift down, or lets it go.
    void holdShift(bool down);
    // Whether the parent window is mapped (the plug-in may hide it).
    bool parentMapped();
    // Unmaps or maps the parent window, as a host hides and shows its plug-in window.
    void showParent(bool shown);

    // A button event that reached the parent window.
    struct ButtonSeen {
        unsigned button = 0;
        bool press = false;
        int x = 0, y = 0;  // in parent pixels
        bool sent = false; // came by XSendEvent rather than from the server's pointer
        unsigned long subwindow = 0;
    };
    // Starts receiving the button presses and releases that reach the parent window.
    void watchParentButtons();
    // What reached the parent since the last call, once the server has settled.
    std::vector<ButtonSeen> parentButtons();

    // Runs idle (one host idle round) until something is drawn into the child, for at most
    // about three seconds: the first frame follows the first exposure, which a busy server may
    // deliver late. Returns the area drawn, as drawnArea().
    long long firstDrawing(const std::function<void()>& idle);

    // The mapped override-redirect window in this process's place (a pop-up menu) as the server
    // has it now, from the origin; id 0 when there is none.
    struct Popup {
        unsigned long id = 0;
        int x = 0, y = 0, width = 0, height = 0;
    };
    Popup popup();
    // Sends the parent window an event of the host's own and handles it when it comes back on
    // the host's connection, as a host's event loop would; false when it never arrives.
    bool ownEventRoundTrip();

    // How many X errors arrived at the error handler this host installed (its own display's).
    int errorsSeen() const;
    // Causes one X error on the host's own connection (a request on a window that never was).
    void provokeError();
    // The process-wide error handler as installed now, compared with the host's own.
    bool ownErrorHandlerInstalled();

private:
    void* display_ = nullptr;
    void drainEvents();

    unsigned long parent_ = 0;
    unsigned long topLevel_ = 0; // the window holding parent_, when it is a frame
    std::vector<ButtonSeen> buttons_;
    unsigned long damage_ = 0;
    int damageEvent_ = 0;
    long long drawn_ = 0;
};

// The fixture of a window test: the run's shared X server (or, run alone, one of this process's
// own) and the host connected to it; the test is skipped, with the reason, when no server can be
// had. A fixture built on it calls XHostTest::SetUp() first and goes on only if hostReady().
class XHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = ensureXServer();
        if (!why.empty()) GTEST_SKIP() << "no X server for the window tests: " << why;
        x = std::make_unique<XTestHost>();
        ASSERT_TRUE(x->connected());
    }
    void TearDown() override { x.reset(); }
    bool hostReady() const { return !IsSkipped() && !HasFatalFailure(); }

    std::unique_ptr<XTestHost> x;
};

} // namespace tavren::test
