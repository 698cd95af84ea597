// A freshly loaded plug-in instance for each test, driven only through its entry point.
#pragma once

#include "dsp/params.h"
#include "tools/host/hosted_plugin.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavren::test {

class LoadedPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        plugin = std::make_unique<host::HostedPlugin>(host::defaultPluginPath());
        ASSERT_TRUE(plugin->loaded()) << plugin->error();
    }

    vst::AEffect* effect() const { return plugin->effect(); }

    std::unique_ptr<host::HostedPlugin> plugin;
};

} // namespace tavren::test
