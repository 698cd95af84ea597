// The fixture of the tests that drive the built plug-in's editor on an X server as a host does:
// the plug-in loaded through its entry point, its editor opened in a top-level window of the
// editor's size and drawn once before the case; closed, and the library let go, after it.
#pragma once

#include "editor/editor_layout.h"
#include "tests/editor/x_test_host.h"
#include "tools/host/hosted_plugin.h"
#include "vst/aeffect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace tavren::test {

class HostedEditorTest : public XHostTest {
protected:
    void SetUp() override {
        XHostTest::SetUp();
        if (!hostReady()) return;
        makeParent();
        plugin = std::make_unique<host::HostedPlugin>(pluginPath());
        ASSERT_TRUE(plugin->loaded()) << plugin->error();
        beforeEditorOpens();
        ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, x->parent()), 1);
        ASSERT_TRUE(x->watchChild());
        ASSERT_GT(x->firstDrawing([this] { idle(); }), 0);
    }
    void TearDown() override {
        if (plugin) {
            plugin->onRequest = nullptr;
            plugin->dispatch(vst::effEditClose);
            plugin->close();
        }
        plugin.reset();
        XHostTest::TearDown();
    }

    // The library the case loads: the shipped one, or the test build with its hooks.
    virtual std::string pluginPath() { return host::defaultPluginPath(); }
    // The host's window for the editor: a top-level window of the editor's size.
    virtual void makeParent() {
        x->createParent(static_cast<int>(layout::kSurfaceWidth),
                        static_cast<int>(layout::kSurfaceHeight));
    }
    // What the host tells the instance between loading it and opening the editor.
    virtual void beforeEditorOpens() {}

    // A few host idle rounds, paced as a host's timer would: the input the server has queued
    // is handled and painted.
    void idle(int rounds = 4) {
        for (int i = 0; i < rounds; ++i) {
            plugin->dispatch(vst::effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(idlePauseMs));
        }
    }

    int idlePauseMs = 8;
    std::unique_ptr<host::HostedPlugin> plugin;
};

} // namespace tavren::test
