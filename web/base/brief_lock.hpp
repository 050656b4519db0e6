#pragma once

#include <atomic>

namespace web {

/// Spins a waiter for about as long as a short section takes (a system call, a page
/// render): far cheaper than a sleep in the kernel and the wake-up that ends it.
class Spinner {
public:
    /// Whether to try again at once; false once the spinning is over and the waiter should sleep.
    bool spin() {
        if (spins_ == limit) return false;
        ++spins_;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        return true;
    }

    /// Waits until `state` holds a value for which `ready` is true: spinning first, then
    /// sleeping until the holder's notify. An int, which the kernel waits on directly.
    template <class Ready>
    void wait_until(const std::atomic<int>& state, Ready ready) {
        for (int value = state.load(std::memory_order_relaxed); !ready(value); value = state.load(std::memory_order_relaxed))
            if (!spin()) state.wait(value, std::memory_order_relaxed);
    }

private:
    static constexpr int limit = 1000;
    int spins_ = 0;
};

/// A mutual-exclusion lock for short sections: a waiter spins for a while, then sleeps
/// until the holder unlocks.
class BriefLock {
public:
    void lock() {
        Spinner spinner;
        while (!try_lock()) spinner.wait_until(held_, [](int held) { return held == 0; });
    }

    bool try_lock() { return held_.exchange(1, std::memory_order_acquire) == 0; }

    void unlock() {
        held_.store(0, std::memory_order_release);
        held_.notify_one();  // cheap while nobody sleeps
    }

private:
    std::atomic<int> held_{0};  ///< 1 while held
};

/// A readers-writer lock for short sections, which waits the same way: one holder
/// exclusively, or any number of holders shared.
class BriefSharedLock {
public:
    void lock() {
        Spinner spinner;
        for (int state = free; !state_.compare_exchange_weak(state, exclusive, std::memory_order_acquire,
                                                             std::memory_order_relaxed);
             state = free)
            spinner.wait_until(state_, [](int now) { return now == free; });
    }

    void unlock() {
        state_.store(free, std::memory_order_release);
        state_.notify_all();
    }

    void lock_shared() {
        Spinner spinner;
        for (;;) {
            spinner.wait_until(state_, [](int now) { return now != exclusive; });
            int state = state_.load(std::memory_order_relaxed);
            if (state != exclusive &&
                state_.compare_exchange_weak(state, state + 1, std::memory_order_acquire, std::memory_order_relaxed))
                return;
        }
    }

    void unlock_shared() {
        if (state_.fetch_sub(1, std::memory_order_release) == 1) state_.notify_all();
    }

private:
    static constexpr int free = 0;  ///< above it: the number of shared holders
    static constexpr int exclusive = -1;

    std::atomic<int> state_{free};
};

}  // namespace web
