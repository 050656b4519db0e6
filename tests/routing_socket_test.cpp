// The router's answers and the request log as a client over loopback sees them.

#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <string>

#include "tests/support/test_server.hpp"
#include "web/request_log/request_log.hpp"

namespace {

/// Lines of the request log, taken from the server's threads and read by the test.
class LoggedLines {
public:
    web::LogOutput::Sink sink() {
        return [this](std::string_view bytes) {
            std::lock_guard lock(mutex_);
            text_ += bytes;
            return 0;
        };
    }
    std::string text() const {
        std::lock_guard lock(mutex_);
        return text_;
    }

private:
    mutable std::mutex mutex_;
    std::string text_;
};

/// A server whose chain is the request log, writing plain lines, and a page at "/".
class LoggedServer {
public:
    LoggedServer()
        : server_([this](web::Server& server) {
              auto clock = std::make_shared<web::ClockText>(web::ClockText::Text{'1', '5', ':', '0', '4', ':', '0', '6'});
              server.use(web::make_request_log(std::make_shared<web::LogOutput>(lines.sink(), false, lines.sink()), clock));
              server.get("/", [](web::Context& context) -> web::Result {
                  context.response().set_body("home");
                  return std::nullopt;
              });
          }) {}

    /// The answer to one request on a connection of its own, without its Date line.
    std::string ask(std::string_view request_line) {
        const std::string answer =
            support::exchange(server_.port(), std::string(request_line) + "\r\nHost: localhost\r\nConnection: close\r\n\r\n");
        return std::regex_replace(answer, std::regex("Date: [^\r]*\r\n"), "");
    }

    LoggedLines lines;

private:
    support::TestServer server_;
};

TEST(RoutingOverSockets, AnswersAsTheRouterDecides) {
    struct Case {
        std::string_view request_line;
        std::string_view answer;
        std::string_view logged;  ///< the line's tail after the latency, or "" for no line
    };
    const Case cases[] = {
        {"GET /x HTTP/1.1",
         "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 13\r\n"
         "Connection: close\r\n\r\nCannot GET /x",
         "127.0.0.1 | GET | /x | Cannot GET /x\n"},
        {"HEAD /x HTTP/1.1",
         "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 14\r\n"
         "Connection: close\r\n\r\n",
         "127.0.0.1 | HEAD | /x | Cannot HEAD /x\n"},
        {"POST /?a=1 HTTP/1.1",
         "HTTP/1.1 405 Method Not Allowed\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 18\r\n"
         "Allow: GET, HEAD\r\nConnection: close\r\n\r\nMethod Not Allowed",
         "127.0.0.1 | POST | / | Method Not Allowed\n"},
        {"PROPFIND / HTTP/1.1",
         "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 19\r\n"
         "Connection: close\r\n\r\nInvalid http method",
         ""},
    };
    for (const Case& c : cases) {
        LoggedServer server;
        EXPECT_EQ(server.ask(c.request_line), c.answer) << c.request_line;
        // The line is written before the first byte of the answer goes out.
        const std::string lines = server.lines.text();
        if (c.logged.empty()) {
            EXPECT_EQ(lines, "") << c.request_line;
        } else {
            EXPECT_TRUE(lines.starts_with("15:04:06 | ")) << lines;
            EXPECT_TRUE(lines.ends_with(c.logged)) << lines;
            EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
        }
    }
}

}  // namespace
