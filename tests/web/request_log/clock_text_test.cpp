/*
 * Checks ClockText. local_time_of_day renders seconds since the epoch as HH:MM:SS in the zone set
 * by TZ, and start_clock_task keeps replacing the shared text until it is asked to stop.
 */
#include "web/request_log/clock_text.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

using web::ClockText;

std::string as_string(const ClockText::Text& text) { return {text.begin(), text.end()}; }

TEST(ClockText, FormatsTheLocalTimeOfDayOnTheTwentyFourHourClock) {
    // TZ is saved so it can be restored, and tzset makes the C library reread TZ after each
    // change.
    const char* saved = std::getenv("TZ");
    const std::string saved_zone = saved ? saved : "";
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(as_string(ClockText::local_time_of_day(9 * 3600 + 5 * 60 + 7)), "09:05:07");
    EXPECT_EQ(as_string(ClockText::local_time_of_day(86399)), "23:59:59");
    // 86400 seconds wraps to midnight of the next day.
    EXPECT_EQ(as_string(ClockText::local_time_of_day(86400)), "00:00:00");
    setenv("TZ", "UTC-2", 1);  // two hours east of UTC
    tzset();
    // 23:00 UTC plus two hours reads 01:00:00.
    EXPECT_EQ(as_string(ClockText::local_time_of_day(23 * 3600)), "01:00:00");
    if (saved)
        setenv("TZ", saved_zone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(ClockText, TheTaskReplacesTheTextUntilStopped) {
    // The x placeholders make the first refresh visible.
    auto clock = std::make_shared<ClockText>(ClockText::Text{'x', 'x', ':', 'x', 'x', ':', 'x', 'x'});
    EXPECT_EQ(as_string(clock->load()), "xx:xx:xx");
    std::jthread task = web::start_clock_task(clock, std::chrono::milliseconds(1));
    // Bounded: the first refresh is due after a millisecond.
    for (int i = 0; i < 5000 && clock->load()[0] == 'x'; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string refreshed = as_string(clock->load());
    EXPECT_EQ(refreshed.size(), 8u);
    EXPECT_EQ(refreshed[2], ':');
    EXPECT_EQ(refreshed[5], ':');
    EXPECT_NE(refreshed, "xx:xx:xx");
    task.request_stop();
    task.join();
}

}  // namespace
