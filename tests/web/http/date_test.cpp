/*
 * Checks format_http_date against fixed instants in the 29-character GMT form: the epoch, a leap
 * day in 2000 and the last second of year 9999. It also checks that current_date shows this second
 * or the one before.
 */
#include "web/http/date.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

using web::http::format_http_date;

TEST(HttpDate, IsTheImfFixdateInUtc) {
    EXPECT_EQ(web::http::as_text(format_http_date(784111777)), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(web::http::as_text(format_http_date(0)), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(web::http::as_text(format_http_date(951782400)), "Tue, 29 Feb 2000 00:00:00 GMT");
    EXPECT_EQ(web::http::as_text(format_http_date(253402300799)), "Fri, 31 Dec 9999 23:59:59 GMT");
}

TEST(HttpDate, CurrentIsThisSecondOrTheOneBefore) {
    const std::time_t before = std::time(nullptr);
    const std::string current(web::http::as_text(web::http::current_date()));
    const std::time_t after = std::time(nullptr);
    bool matches = false;
    // Tries every second from one before the first reading through the second reading, allowing a
    // value up to a second old.
    for (std::time_t t = before - 1; t <= after; ++t) matches = matches || current == web::http::as_text(format_http_date(t));
    EXPECT_TRUE(matches) << current;
}

}  // namespace
