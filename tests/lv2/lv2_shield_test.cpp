// The shield behind the LV2 entries: the fault-injection build of the LV2 library is loaded
// through lv2_descriptor as a host loads it, made to fault for real inside run, and watched
// through what the host's buffers get and the fault log on disk.
#include "lv2_shell/port_units.h"
#include "lv2_shell/uris.h"
#include "platform/library.h"
#include "tests/shield/log_entries.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <lv2/core/lv2.h>

#include <array>
#include <atomic>
#include <cmath>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tavren::test::ConfigHome;

enum Kind : int { accessViolation = 1, integerDivideByZero = 2, cppException = 3 };
constexpr int kEngineSite = 0;

struct Library {
    const LV2_Descriptor* (*descriptor)(std::uint32_t) = nullptr;
    void (*arm)(int site, int kind, int count) = nullptr;
};

const Library& library() {
    static const Library loaded = [] {
        Library l;
        void* handle = tavren::platform::openLibrary(TAVREN_LV2_HOOKS_PLUGIN);
        if (handle == nullptr) throw std::runtime_error(tavren::platform::libraryError());
        l.descriptor = reinterpret_cast<decltype(l.descriptor)>(
            tavren::platform::findSymbol(handle, "lv2_descriptor"));
        l.arm = reinterpret_cast<decltype(l.arm)>(
            tavren::platform::findSymbol(handle, "tavrenTestArmFault"));
        if (l.descriptor == nullptr || l.arm == nullptr)
            throw std::runtime_error("the test library lacks its entries");
        return l;
    }();
    return loaded;
}

// One instance as a minimal host keeps it: every port connected, no features at all (urid:map
// is optional), the controls at their defaults in display units.
class HostedInstance {
public:
    static constexpr std::uint32_t kFrames = 256;

    HostedInstance() : descriptor_(library().descriptor(0)) {
        if (descriptor_ == nullptr) throw std::runtime_error("no descriptor");
        const LV2_Feature* none[] = {nullptr};
        handle_ = descriptor_->instantiate(descriptor_, 48000.0, ".", none);
        if (handle_ == nullptr) throw std::runtime_error("no instance");
        controls_ = {68, 1,  -58.5f, 16, 6.5f, 6800, 14,   15, 1, 0,  0,   -18, 480,
                     0,  35, 85,     48, 18,   15,   9500, 36, 0, 65, 100, 0,   1};
        for (std::uint32_t i = 0; i < tavren::kParamCount; ++i)
            descriptor_->connect_port(handle_, i, &controls_[i]);
        for (std::uint32_t c = 0; c < 2; ++c) {
            in_[c].resize(kFrames);
            out_[c].assign(kFrames, 0.0f);
            for (std::uint32_t i = 0; i < kFrames; ++i)
                in_[c][i] = 0.5f * std::sin(0.05f * static_cast<float>(i + 7 * c));
            descriptor_->connect_port(handle_, tavren::lv2::kAudioInLeft + c, in_[c].data());
            descriptor_->connect_port(handle_, tavren::lv2::kAudioOutLeft + c, out_[c].data());
        }
        descriptor_->activate(handle_);
    }
    ~HostedInstance() {
        descriptor_->deactivate(handle_);
        descriptor_->cleanup(handle_);
    }

    void run() { descriptor_->run(handle_, kFrames); }
    bool outputIsInput() const { return out_[0] == in_[0] && out_[1] == in_[1]; }

private:
    const LV2_Descriptor* descriptor_;
    LV2_Handle handle_ = nullptr;
    std::array<float, tavren::kParamCount> controls_{};
    std::array<std::vector<float>, 2> in_;
    std::array<std::vector<float>, 2> out_;
};

struct KindCase {
    Kind kind;
    const char* text;
};

TEST(Lv2Shield, AFaultInRunIsLoggedAndTheAudioPassesThroughFromThenOn) {
    const KindCase kinds[] = {
        {accessViolation, "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)"},
        {integerDivideByZero, "0xC0000094 (INT_DIVIDE_BY_ZERO)"},
        {cppException, "0xE06D7363 (CPP_EXCEPTION)"},
    };
    for (const KindCase& k : kinds) {
        SCOPED_TRACE(k.text);
        ConfigHome home;
        HostedInstance instance;
        instance.run();
        ASSERT_FALSE(instance.outputIsInput()) << "the engine should change the sound";

        library().arm(kEngineSite, k.kind, 1);
        instance.run();
        EXPECT_TRUE(instance.outputIsInput()) << "the faulted block passes its input through";
        const tavren::test::FaultLog log = tavren::test::readFaultLog(home.path());
        ASSERT_TRUE(log.whole) << log.garbage;
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_EQ(log.entries[0].component, "Run");
        EXPECT_EQ(log.entries[0].exception, k.text);

        // The fault was armed once; the engine stays out of the way all the same.
        instance.run();
        EXPECT_TRUE(instance.outputIsInput()) << "the shield holds after the fault";
        EXPECT_EQ(tavren::test::readFaultLog(home.path()).entries.size(), 1u);
    }
}

// A host that cancels its audio thread at any instruction, as JACK does when it closes a client:
// the thread ends as the host asked, and the host goes on.
TEST(Lv2Shield, AHostCancellingItsAudioThreadMidRunEndsOnlyThatThread) {
    HostedInstance instance;
    struct Shared {
        HostedInstance* instance;
        std::atomic<int> runs{0};
    } shared{&instance};
    pthread_t audio;
    ASSERT_EQ(pthread_create(
                  &audio, nullptr,
                  [](void* data) -> void* {
                      auto& s = *static_cast<Shared*>(data);
                      pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
                      for (;;) {
                          s.instance->run();
                          s.runs.fetch_add(1);
                      }
                      return nullptr;
                  },
                  &shared),
              0);
    // Cancelled once it is busy inside run, where nearly all of its time goes.
    while (shared.runs.load() < 20) {
    }
    ASSERT_EQ(pthread_cancel(audio), 0);
    // The thread ends (the C library reports a cancellation acted upon when it is let through as
    // a plain exit), and this process, the host, is still here to join it.
    EXPECT_EQ(pthread_join(audio, nullptr), 0);
    const int runs = shared.runs.load();
    instance.run();
    EXPECT_EQ(shared.runs.load(), runs) << "the audio thread ran on after its cancellation";
}

} // namespace
