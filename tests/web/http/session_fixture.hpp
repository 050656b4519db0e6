#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tests/support/serve_memory.hpp"
#include "web/http/limits.hpp"
#include "web/http/request.hpp"
#include "web/http/response.hpp"

/// Answers with the request: "GET /x [body]". The target "/throw" makes it throw, "/big"
/// answers 5000 bytes, "/constant" answers embedded bytes.
inline void echo(const web::http::Request& request, web::http::Response& response) {
    if (request.target == "/throw") throw std::runtime_error("broken handler");
    if (request.target == "/big") response.set_body(std::string(5000, 'b'));
    else if (request.target == "/constant") response.set_constant_body("constant");
    else response.set_body(std::string(request.method) + " " + std::string(request.target) + " [" +
                           std::string(request.body) + "]");
}

/// The server's own limits, but for those that a test sets.
struct TestLimits {
    std::size_t body_limit = 4 * 1024 * 1024;
    std::size_t concurrency = 256 * 1024;
    std::size_t read_buffer_size = 4096;
    std::size_t write_buffer_size = 4096;
};

/// The connection layer with the echo as its handler, over in-memory connections.
class EchoServer {
public:
    explicit EchoServer(TestLimits limits = {})
        : limits_{limits.body_limit, limits.concurrency, limits.read_buffer_size, limits.write_buffer_size} {}

    /// Serves one connection on which the client sends `pieces`, then ends with `end`.
    support::Served serve(std::vector<std::string> pieces, std::error_code end = asio::error::eof) const {
        return support::serve_memory(limits_, handler, std::move(pieces), end);
    }

private:
    static void handler(const web::http::Request& request, web::http::Response& response, std::string_view) {
        echo(request, response);
    }
    web::http::Limits limits_;
};

/// The answer of the echo handler, with `extra` header lines after the length.
inline std::string echoed(const std::string& body, const std::string& extra = "") {
    return "HTTP/1.1 200 OK\r\nDate: *\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body;
}

/// The error translation's answer with this status line and text.
inline std::string failure_answer(const std::string& status_line, const std::string& text) {
    return "HTTP/1.1 " + status_line + "\r\nDate: *\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
           std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
}
