#pragma once

#include <array>
#include <ctime>
#include <string_view>

namespace web::http {

/// An HTTP date: "Sun, 06 Nov 1994 08:49:37 GMT", always 29 characters.
using DateText = std::array<char, 29>;

/// The IMF-fixdate of `time` in UTC.
DateText format_http_date(std::time_t time);

/// The date text of the current second, or of the second before. The first call makes it
/// and starts the task that remakes it every second; no call takes a lock.
DateText current_date();

/// The text of a date, to write.
inline std::string_view as_text(const DateText& date) { return {date.data(), date.size()}; }

}  // namespace web::http
