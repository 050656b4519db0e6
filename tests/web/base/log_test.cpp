/*
 * Tests the log module. It checks the layout of one line from format_line, that panic and warn
 * each write one line to standard error and return, and that fatal writes its line and ends the
 * process with status 1. A line holds a local-time stamp to the microsecond, the file name and
 * line of the call site, a tag and the message.
 */
#include "web/base/log.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <regex>

#include "tests/support/captured_output.hpp"

namespace {

// Matches the 27-character stamp: 10 for the date, a space, 8 for the time, a dot, 6 digits of
// microseconds and a trailing space.
const std::string stamp = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{6} )";

// Formats the current second in the local zone, as TZ sets it, for comparison with a stamp.
std::string local_now(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

TEST(Log, LineHoldsLocalDateMicrosecondsCallSiteTagAndMessage) {
    // A zone fourteen hours ahead: the stamp must follow it, not UTC.
    const char* old_zone = std::getenv("TZ");
    // Stored so it can be put back; whether old_zone is null decides between restoring and
    // unsetting.
    const std::string saved = old_zone ? old_zone : "";
    ::setenv("TZ", "XYZ-14", 1);
    ::tzset();
    // Reading the clock before and after the call lets the check accept either second if the clock
    // ticks over in between.
    const std::string before = local_now("%Y/%m/%d %H:%M:%S");
    const auto site = web::log::CallSite::current();
    const std::string line = web::log::format_line("[Warn] ", "failed to load views: oops", site);
    const std::string after = local_now("%Y/%m/%d %H:%M:%S");
    old_zone ? ::setenv("TZ", saved.c_str(), 1) : ::unsetenv("TZ");
    ::tzset();

    const std::string tail = "log_test.cpp:" + std::to_string(site.line) + ": [Warn] failed to load views: oops\n";
    ASSERT_TRUE(std::regex_match(line, std::regex(stamp + ".*\n"))) << line;
    // Skips the 27-character stamp. What remains must name the file without its directories, then
    // the line of CallSite::current above.
    EXPECT_EQ(line.substr(27), tail);
    // The first 19 characters are the date and time to the second.
    const std::string seconds = line.substr(0, 19);
    EXPECT_TRUE(seconds == before || seconds == after) << seconds << " is not " << before;
}

TEST(Log, PanicAndWarnWriteOneLineEachAndReturn) {
    std::string written;
    {
        // Captures standard error; text() is read inside the scope, before the capture ends.
        support::CapturedOutput errors(STDERR_FILENO);
        web::log::panic("templates: bad name");
        web::log::warn("failed to load views: oops");
        written = errors.text();
    }
    EXPECT_TRUE(std::regex_match(written, std::regex(stamp + R"(log_test\.cpp:\d+: \[Panic\] templates: bad name\n)" +
                                                     stamp + R"(log_test\.cpp:\d+: \[Warn\] failed to load views: oops\n)")))
        << written;
}

TEST(LogDeathTest, FatalWritesItsLineAndExitsWithStatusOne) {
    // Written with [0-9] rather than \d, because on POSIX systems gtest matches death-test output
    // with POSIX extended expressions, which lack \d.
    EXPECT_EXIT(web::log::fatal("failed to listen: listen tcp4 :8000: bind: address already in use"),
                testing::ExitedWithCode(1),
                "^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6} log_test\\.cpp:[0-9]+: \\[Fatal\\] "
                "failed to listen: listen tcp4 :8000: bind: address already in use\n$");
}

}  // namespace
