#include "web/http/date.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include "web/base/ascii.hpp"

namespace web::http {
namespace {

constexpr std::array<std::string_view, 7> day_names{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> month_names{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

/// The shared date text under a sequence lock: the one writer makes the sequence odd while
/// it writes, and a reader that saw it odd or changed reads again. The words are atomics,
/// so a reader racing the writer reads a mixture that it then throws away, never torn bytes.
class SharedDate {
public:
    void publish(const DateText& date) {
        std::array<std::uint64_t, word_count> words{};
        std::memcpy(words.data(), date.data(), date.size());
        const std::uint32_t sequence = sequence_.load(std::memory_order_relaxed);
        sequence_.store(sequence + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        for (std::size_t i = 0; i < word_count; ++i) words_[i].store(words[i], std::memory_order_relaxed);
        sequence_.store(sequence + 2, std::memory_order_release);
    }

    DateText read() const {
        std::array<std::uint64_t, word_count> words{};
        for (;;) {
            const std::uint32_t before = sequence_.load(std::memory_order_acquire);
            for (std::size_t i = 0; i < word_count; ++i) words[i] = words_[i].load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (before % 2 == 0 && sequence_.load(std::memory_order_relaxed) == before) break;
        }
        DateText date;
        std::memcpy(date.data(), words.data(), date.size());
        return date;
    }

private:
    static constexpr std::size_t word_count = (sizeof(DateText) + 7) / 8;
    std::atomic<std::uint32_t> sequence_{0};
    std::array<std::atomic<std::uint64_t>, word_count> words_{};
};

const SharedDate& started_date() {
    static SharedDate date;
    static const bool started = [] {
        date.publish(format_http_date(std::time(nullptr)));
        std::thread([] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                date.publish(format_http_date(std::time(nullptr)));
            }
        }).detach();  // runs as long as the process: there is no orderly stop
        return true;
    }();
    (void)started;
    return date;
}

}  // namespace

DateText format_http_date(std::time_t time) {
    std::tm utc{};
    gmtime_r(&time, &utc);
    DateText date;
    char* out = date.data();
    std::memcpy(out, day_names[static_cast<std::size_t>(utc.tm_wday)].data(), 3);
    std::memcpy(out + 3, ", ", 2);
    ascii::put_two_digits(out + 5, utc.tm_mday);
    out[7] = ' ';
    std::memcpy(out + 8, month_names[static_cast<std::size_t>(utc.tm_mon)].data(), 3);
    out[11] = ' ';
    const int year = (utc.tm_year + 1900) % 10000;
    ascii::put_two_digits(out + 12, year / 100);
    ascii::put_two_digits(out + 14, year % 100);
    out[16] = ' ';
    ascii::put_two_digits(out + 17, utc.tm_hour);
    out[19] = ':';
    ascii::put_two_digits(out + 20, utc.tm_min);
    out[22] = ':';
    ascii::put_two_digits(out + 23, utc.tm_sec);
    std::memcpy(out + 25, " GMT", 4);
    return date;
}

DateText current_date() { return started_date().read(); }

}  // namespace web::http
