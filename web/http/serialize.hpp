#pragma once

#include <string>
#include <string_view>

#include "web/http/response.hpp"

namespace web::http {

/// The interim answer to "Expect: 100-continue": a status line and no header at all.
inline constexpr std::string_view continue_answer = "HTTP/1.1 100 Continue\r\n\r\n";

/// What the connection decided about a response besides its contents.
struct HeadOptions {
    bool sends_body = true;    ///< false for HEAD: the head is written as if the body went too
    bool closes = false;       ///< "Connection: close"
    bool keeps_alive = false;  ///< "Connection: keep-alive", for a request older than HTTP/1.1
};

/// Appends the response head: the status line, Date, Content-Type, Content-Length, the
/// headers that the handlers set, Connection, and the empty line.
void write_head(std::string& out, const Response& response, const HeadOptions& options, std::string_view date);

/// The answer, head and body, to a connection refused at the concurrency limit.
std::string overload_answer(std::string_view date);

}  // namespace web::http
