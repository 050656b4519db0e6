#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace web {

/// What one line of the request log shows.
struct RequestLogFields {
    std::string_view time;  ///< "15:04:06", when the request reached the log
    int status = 200;
    std::chrono::nanoseconds latency{};
    std::string_view ip{};
    std::string_view method{};
    std::string_view path{};
    std::optional<std::string_view> error{};  ///< the text of the error that ended the chain
};

/// The line with its colours and newline; without colours it reads
/// "15:04:06 | 200 |     412.345µs | 127.0.0.1 | GET | / | -\n".
std::string request_log_line(const RequestLogFields& fields);

}  // namespace web
