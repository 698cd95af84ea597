// The lock that keeps the instance's savable state whole between the threads a host calls the
// dispatcher on (a session save on one, an undo snapshot or autosave on another). The audio
// thread never takes it.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace tavren {

class StateLock {
public:
    void lock() {
        mutex_.lock();
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    void unlock() {
        owner_.store(std::thread::id(), std::memory_order_relaxed);
        mutex_.unlock();
    }

    // A fault caught by the guard abandons the frames above it without running their
    // destructors; the lock such a frame held would then stay taken and hang the host's next
    // call. The guard's caller, on the same thread, gives it back here.
    void releaseAfterFault() {
        if (owner_.load(std::memory_order_relaxed) == std::this_thread::get_id()) unlock();
    }

private:
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
};

using StateGuard = std::lock_guard<StateLock>;

} // namespace tavren
