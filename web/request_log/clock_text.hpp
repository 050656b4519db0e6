#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string_view>
#include <thread>

namespace web {

/// A time of day, "hh:mm:ss", that one task replaces whole while others read it without a
/// lock: the eight characters live in one atomic word, so no reader sees half of each.
class ClockText {
public:
    /// The eight characters, without a terminating zero.
    using Text = std::array<char, 8>;

    explicit ClockText(const Text& text) { store(text); }

    void store(const Text& text);
    Text load() const;

    /// The local time of day of `time` on the 24-hour clock: "09:05:07".
    static Text local_time_of_day(std::time_t time);

private:
    std::atomic<std::uint64_t> packed_;
};

/// Starts the task that puts the local time of day into `clock` after every `interval`
/// (the sleep comes first), until the returned thread is stopped or destroyed.
std::jthread start_clock_task(std::shared_ptr<ClockText> clock, std::chrono::milliseconds interval);

}  // namespace web
