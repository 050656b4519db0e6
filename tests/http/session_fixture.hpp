#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/support/serve_memory.hpp"
#include "web/server.hpp"

/// A server whose one handler echoes the request: "GET /x [body]". The target "/throw"
/// makes it throw, "/big" answers 5000 bytes, "/constant" answers embedded bytes.
inline void add_echo(web::Server& server) {
    server.use([](web::Context& context) -> web::Result {
        const web::http::Request& request = context.request();
        if (request.target == "/throw") throw std::runtime_error("broken handler");
        if (request.target == "/big") context.response().set_body(std::string(5000, 'b'));
        else if (request.target == "/constant") context.response().set_constant_body("constant");
        else context.response().set_body(std::string(request.method) + " " + std::string(request.target) + " [" +
                                          std::string(request.body) + "]");
        return std::nullopt;
    });
}

/// A server with the echo handler and the given limits.
struct EchoServer {
    explicit EchoServer(web::Config config = {}) : server(std::move(config)) { add_echo(server); }
    web::Server server;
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
