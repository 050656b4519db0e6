/*
 * Holds a shared "hh:mm:ss" text that a background thread rewrites on a timer while readers copy
 * it lock-free: the eight characters are copied bytewise into one 64-bit atomic, so each store and
 * load moves the whole text.
 */
#include "web/request_log/clock_text.hpp"

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "web/base/ascii.hpp"

namespace web {

// Packing needs the text to fill exactly one word, and that word's atomic to need no hidden lock.
static_assert(sizeof(ClockText::Text) == sizeof(std::uint64_t) && std::atomic<std::uint64_t>::is_always_lock_free);

namespace {

}  // namespace

void ClockText::store(const Text& text) {
    std::uint64_t packed;
    std::memcpy(&packed, text.data(), sizeof packed);
    packed_.store(packed, std::memory_order_relaxed);
}

ClockText::Text ClockText::load() const {
    const std::uint64_t packed = packed_.load(std::memory_order_relaxed);
    Text text;
    std::memcpy(text.data(), &packed, sizeof packed);
    return text;
}

ClockText::Text ClockText::local_time_of_day(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    Text text = {'0', '0', ':', '0', '0', ':', '0', '0'};
    ascii::put_two_digits(&text[0], local.tm_hour);
    ascii::put_two_digits(&text[3], local.tm_min);
    ascii::put_two_digits(&text[6], local.tm_sec);
    return text;
}

std::jthread start_clock_task(std::shared_ptr<ClockText> clock, std::chrono::milliseconds interval) {
    return std::jthread([clock = std::move(clock), interval](std::stop_token stop) {
        // The wait doubles as the sleep, so that a stop ends the task at once.
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // A timed-out wait yields false and refreshes the clock; a requested stop yields true and
        // ends the loop.
        while (!wake.wait_for(lock, stop, interval, [&] { return stop.stop_requested(); }))
            clock->store(ClockText::local_time_of_day(std::time(nullptr)));
    });
}

}  // namespace web
