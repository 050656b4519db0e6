/*
 * Checks the exact bytes write_head produces: the status line, Date, Content-Type, Content-Length,
 * the handler's headers in the order set, then any Connection line from the options.
 * Content-Length comes from the body whenever the body is sent. A head that sends no body keeps
 * the body's length, or else the handler's own header. Also checks the reason phrases and the
 * fixed overload answer.
 */
#include "web/http/serialize.hpp"

#include <gtest/gtest.h>

#include <string>

#include "web/http/status.hpp"

namespace {

using web::http::HeadOptions;
using web::http::Response;

// A fixed date, passed to write_head, makes each head comparable byte for byte.
constexpr std::string_view date = "Sun, 06 Nov 1994 08:49:37 GMT";

std::string head_of(const Response& response, const HeadOptions& options = {}) {
    std::string out;
    web::http::write_head(out, response, options, date);
    return out;
}

TEST(WriteHead, WritesTheLinesInOrder) {
    Response response;
    response.status = 405;
    response.set_header("Allow", "GET, HEAD");
    response.set_header("X-Two", "2");
    response.set_body("Method Not Allowed");
    // Content-Length 18 is the size of "Method Not Allowed", and closes adds Connection: close
    // after the handler's headers.
    EXPECT_EQ(head_of(response, {.closes = true}),
              "HTTP/1.1 405 Method Not Allowed\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
              "Content-Type: text/plain; charset=utf-8\r\nContent-Length: 18\r\nAllow: GET, HEAD\r\nX-Two: 2\r\n"
              "Connection: close\r\n\r\n");
}

TEST(WriteHead, KeepAliveComesAfterTheHandlersHeaders) {
    Response response;
    response.content_type = "text/html; charset=utf-8";
    response.set_header("X-One", "1");
    response.set_constant_body("<p>");
    EXPECT_EQ(head_of(response, {.keeps_alive = true}),
              "HTTP/1.1 200 OK\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\nContent-Type: text/html; charset=utf-8\r\n"
              "Content-Length: 3\r\nX-One: 1\r\nConnection: keep-alive\r\n\r\n");
}

TEST(WriteHead, EmptyBodyHasALengthButNoType) {
    EXPECT_EQ(head_of(Response()), "HTTP/1.1 200 OK\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\nContent-Length: 0\r\n\r\n");
}

TEST(WriteHead, HeadAnswerGivesTheLengthOfTheBodyNotSent) {
    Response page;
    page.set_body(std::string(9092, 'x'));
    EXPECT_EQ(head_of(page, {.sends_body = false}),
              "HTTP/1.1 200 OK\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\nContent-Type: text/plain; charset=utf-8\r\n"
              "Content-Length: 9092\r\n\r\n");

    Response file;  // a handler that answers HEAD without the body sets the length itself
    file.content_type = "text/css";
    file.set_header("Content-Length", "636");
    EXPECT_EQ(head_of(file, {.sends_body = false}),
              "HTTP/1.1 200 OK\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\nContent-Type: text/css\r\n"
              "Content-Length: 636\r\n\r\n");
    // With neither a body nor a handler length, a head that sends no body carries no
    // Content-Length at all.
    EXPECT_EQ(head_of(Response(), {.sends_body = false}), "HTTP/1.1 200 OK\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\n");
}

TEST(WriteHead, TheBodyDecidesTheLengthOfAnAnswerThatSendsIt) {
    Response response;
    // The handler's 99 is replaced by 3, the size of abc, and the header is not written twice.
    response.set_header("Content-Length", "99");
    response.set_body("abc");
    EXPECT_EQ(head_of(response), "HTTP/1.1 200 OK\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
                                 "Content-Type: text/plain; charset=utf-8\r\nContent-Length: 3\r\n\r\n");
}

TEST(ReasonPhrase, CoversTheCodesSentAndNoOthers) {
    // 418 and 0 are outside the table, so both fall back to Unknown Status Code.
    const std::pair<int, std::string_view> phrases[] = {
        {100, "Continue"}, {200, "OK"}, {400, "Bad Request"}, {403, "Forbidden"}, {404, "Not Found"},
        {405, "Method Not Allowed"}, {408, "Request Timeout"}, {413, "Request Entity Too Large"},
        {431, "Request Header Fields Too Large"}, {500, "Internal Server Error"}, {502, "Bad Gateway"},
        {503, "Service Unavailable"}, {418, "Unknown Status Code"}, {0, "Unknown Status Code"},
    };
    for (const auto& [status, phrase] : phrases) EXPECT_EQ(web::http::reason_phrase(status), phrase) << status;
}

TEST(OverloadAnswer, IsExactlyTheseBytes) {
    const std::string body = "The connection cannot be served because Config.concurrency limit exceeded";
    // Pinning the body at 73 bytes keeps it matching the literal Content-Length below.
    ASSERT_EQ(body.size(), 73u);
    // Unlike write_head, this answer puts Connection: close before Date.
    EXPECT_EQ(web::http::overload_answer(date),
              "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
              "Content-Type: text/plain\r\nContent-Length: 73\r\n\r\n" + body);
}

}  // namespace
