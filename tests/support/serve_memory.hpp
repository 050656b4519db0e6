#pragma once

#include <asio/error.hpp>
#include <asio/io_context.hpp>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/memory_stream.hpp"
#include "web/http/limits.hpp"
#include "web/http/session.hpp"

namespace support {

/// What the server did on an in-memory connection.
struct Served {
    std::string written;  ///< every byte written, each Date value replaced by "*"
    std::size_t writes = 0;
    bool drained = false;  ///< the server read every piece
};

/// `answers` with each Date value replaced by "*".
inline std::string hide_dates(const std::string& answers) {
    static const std::regex date("\r\nDate: [A-Z][a-z]{2}, \\d{2} [A-Z][a-z]{2} \\d{4} \\d{2}:\\d{2}:\\d{2} GMT\r\n");
    return std::regex_replace(answers, date, "\r\nDate: *\r\n");
}

/// Drives the whole connection layer with raw bytes, without sockets: serves one connection
/// with `handler` whose client sends `pieces`, one read each, then ends with `end`, and
/// returns once the server has closed it.
template <class Handler>
Served serve_memory(const web::http::Limits& limits, const Handler& handler, std::vector<std::string> pieces,
                    std::error_code end = asio::error::eof) {
    asio::io_context context;
    MemoryStream stream(context.get_executor(), std::move(pieces), end);
    web::http::serve_connection(stream, "10.0.0.7", limits, handler);
    context.run();
    return {hide_dates(stream.written()), stream.writes(), stream.drained()};
}

}  // namespace support
