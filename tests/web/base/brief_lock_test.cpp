#include "web/base/brief_lock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

/// Threads take `lock` exclusively many times, now and then for longer than a waiter
/// spins, so that waiters also sleep; no two holders may ever overlap.
template <class Lock>
void expect_holders_never_overlap(Lock& lock) {
    constexpr int threads = 4;
    constexpr int rounds = 2000;
    std::atomic<int> inside{0};
    int count = 0;  // guarded by the lock alone
    bool overlapped = false;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                std::lock_guard guard(lock);
                if (inside.fetch_add(1) != 0) overlapped = true;
                ++count;
                if (i % 500 == t) std::this_thread::sleep_for(1ms);
                inside.fetch_sub(1);
            }
        });
    for (std::thread& worker : workers) worker.join();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(count, threads * rounds);
}

TEST(BriefLockConcurrency, HoldersNeverOverlap) {
    web::BriefLock lock;
    expect_holders_never_overlap(lock);
}

TEST(BriefSharedLockConcurrency, ExclusiveHoldersNeverOverlap) {
    web::BriefSharedLock lock;
    expect_holders_never_overlap(lock);
}

TEST(BriefSharedLockConcurrency, SharedHoldersTogetherAndTheExclusiveOneAfterThem) {
    web::BriefSharedLock lock;
    std::atomic<int> sharing{0};
    std::atomic<bool> exclusive_ran{false};
    auto reader = [&] {
        std::shared_lock shared(lock);
        sharing.fetch_add(1);
        // Both readers hold the lock at once, or this waits forever (bounded below).
        for (int i = 0; i < 5000 && sharing.load() < 2; ++i) std::this_thread::sleep_for(1ms);
        EXPECT_EQ(sharing.load(), 2);
        std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(exclusive_ran.load());  // the writer waits for the readers
    };
    std::thread first(reader), second(reader);
    for (int i = 0; i < 5000 && sharing.load() < 2; ++i) std::this_thread::sleep_for(1ms);
    {
        std::lock_guard exclusive(lock);
        exclusive_ran = true;
    }
    first.join();
    second.join();
    EXPECT_TRUE(exclusive_ran.load());
}

}  // namespace
