// The answers that the connection layer makes without the handler chain: limits, broken
// requests, and connections that end or fail.
#include <gtest/gtest.h>

#include <asio/error.hpp>
#include <string>
#include <vector>

#include "tests/support/case_name.hpp"
#include "tests/web/http/session_fixture.hpp"

namespace {


// A small limit keeps the body cases short: 16 bytes pass and 17 fail.
constexpr std::size_t small_body_limit = 16;

/// A head of exactly `size` bytes.
std::string head_of_size(std::size_t size) {
    const std::string start = "GET / HTTP/1.1\r\nX: ";
    return start + std::string(size - start.size() - 4, 'h') + "\r\n\r\n";
}

/// `count` empty lines.
std::string empty_lines(std::size_t count) {
    std::string lines;
    for (std::size_t i = 0; i < count; ++i) lines += "\r\n";
    return lines;
}

// The answer expected whenever a head passes 4096 bytes.
const std::string too_large = failure_answer("431 Request Header Fields Too Large", "Request Header Fields Too Large");

// pieces are handed to the server in order, then the connection ends with end; answer is
// everything that should be written.
struct FailureCase {
    const char* name;
    std::vector<std::string> pieces;
    std::error_code end;
    std::string answer;
};

// The head limit is 4096 bytes, counting leading empty lines: 2 empty lines (4 bytes) plus 4092
// pass, while 1 line plus 4096 fail. A chunked body is limited by its total, 16 plus 1 here. A
// refused HEAD keeps the length of the text it does not send. An end before any request gets no
// answer. A reset gets 502 and a timeout 408, but a reset after an answered request adds nothing.
const FailureCase failure_cases[] = {
    {"head of 4096 bytes", {head_of_size(4096)}, asio::error::eof, echoed("GET / []")},
    {"head of 4097 bytes", {head_of_size(4097)}, asio::error::eof, too_large},
    // Empty lines ahead of the request line are part of its head.
    {"empty lines and a head of 4096 bytes in all", {empty_lines(2) + head_of_size(4092)}, asio::error::eof,
     echoed("GET / []")},
    {"an empty line and a head of 4096 bytes", {empty_lines(1) + head_of_size(4096)}, asio::error::eof, too_large},
    {"empty lines and a head of 4197 bytes in all", {empty_lines(100) + head_of_size(3997)}, asio::error::eof, too_large},
    {"nothing but empty lines", {empty_lines(2500)}, asio::error::eof, too_large},
    {"body at the limit", {"PUT / HTTP/1.1\r\nContent-Length: 16\r\n\r\n", std::string(16, 'x')}, asio::error::eof,
     echoed("PUT / [" + std::string(16, 'x') + "]")},
    {"body past the limit", {"PUT / HTTP/1.1\r\nContent-Length: 17\r\n\r\n", std::string(17, 'x')}, asio::error::eof,
     failure_answer("413 Request Entity Too Large", "Request Entity Too Large")},
    {"chunks past the limit", {"PUT / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n" + std::string(16, 'x') + "\r\n1\r\n", "x\r\n0\r\n\r\n"},
     asio::error::eof, failure_answer("413 Request Entity Too Large", "Request Entity Too Large")},
    {"HEAD past the limit has no body", {"HEAD / HTTP/1.1\r\nContent-Length: 99\r\n\r\n"}, asio::error::eof,
     "HTTP/1.1 413 Request Entity Too Large\r\nDate: *\r\nContent-Type: text/plain; charset=utf-8\r\n"
     "Content-Length: 24\r\nConnection: close\r\n\r\n"},
    {"no method", {"GET\r\n\r\n"}, asio::error::eof,
     failure_answer("400 Bad Request", R"(error when reading request headers: cannot find http request method in "GET\r\n\r\n". Buffer size=7, contents: "GET\r\n\r\n")")},
    {"lengths that differ", {"PUT / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 10\r\n\r\n0123456789"}, asio::error::eof,
     failure_answer("400 Bad Request", R"(error when reading request headers: conflicting Content-Length values. Buffer size=67, contents: "PUT / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 10\r\n\r\n0123456789")")},
    {"end in the head", {"GET / HTTP/1.1\r\nHost"}, asio::error::eof,
     failure_answer("400 Bad Request", R"(error when reading request headers: EOF. Buffer size=20, contents: "GET / HTTP/1.1\r\nHost")")},
    {"end in the body", {"PUT / HTTP/1.1\r\nContent-Length: 5\r\n\r\nab"}, asio::error::eof,
     failure_answer("400 Bad Request", "unexpected EOF")},
    {"end in a chunk", {"PUT / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab"}, asio::error::eof,
     failure_answer("400 Bad Request", "unexpected EOF")},
    {"bad chunk size", {"PUT / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"}, asio::error::eof,
     failure_answer("400 Bad Request", "empty hex number")},
    {"malformed form", {"POST / HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: 5\r\n\r\n--b\r\n"},
     asio::error::eof, failure_answer("400 Bad Request", "cannot read multipart/form-data body: missing closing boundary")},
    {"encoded form is not parsed", {"POST / HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Encoding: gzip\r\nContent-Length: 1\r\n\r\nz"},
     asio::error::eof, echoed("POST / [z]")},
    {"end before anything", {}, asio::error::eof, ""},
    {"end after empty lines", {"\r\n\n\r\n", "\r"}, asio::error::eof, ""},
    {"reset before the first request", {}, asio::error::connection_reset, failure_answer("502 Bad Gateway", "Bad Gateway")},
    {"dead peer before the first request", {"\r\n"}, asio::error::timed_out,
     failure_answer("408 Request Timeout", "Request Timeout")},
    {"reset before a later request", {"GET / HTTP/1.1\r\n\r\n"}, asio::error::connection_reset, echoed("GET / []")},
    {"reset in a later head", {"GET / HTTP/1.1\r\n\r\n", "GET"}, asio::error::connection_reset,
     echoed("GET / []") + failure_answer("502 Bad Gateway", "Bad Gateway")},
    {"reset in a body", {"PUT / HTTP/1.1\r\nContent-Length: 5\r\n\r\nab"}, asio::error::connection_reset,
     failure_answer("502 Bad Gateway", "Bad Gateway")},
};

class FailureAnswer : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureAnswer, AnswersAndCloses) {
    // body_limit applies to each request, and the other limits keep the defaults from TestLimits.
    const EchoServer echo({.body_limit = small_body_limit});
    const FailureCase& c = GetParam();
    // written is compared whole, so nothing may follow a failure answer.
    EXPECT_EQ(echo.serve(c.pieces, c.end).written, c.answer);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailureAnswer, testing::ValuesIn(failure_cases), support::case_name);

// The 413 goes out on the declared length alone, and the GET sent after the body is never
// answered.
TEST(FailureAnswer, TooLargeReadsNoBodyAndServesNothingAfter) {
    const EchoServer echo({.body_limit = small_body_limit});
    const support::Served served =
        echo.serve({"PUT / HTTP/1.1\r\nContent-Length: 17\r\n\r\n", "body", "GET / HTTP/1.1\r\n\r\n"});
    EXPECT_EQ(served.written, failure_answer("413 Request Entity Too Large", "Request Entity Too Large"));
    // The server is expected not to have drained the client's remaining bytes.
    EXPECT_FALSE(served.drained);
}

// The bytes of the first request do not count toward the limit on the second head, whether both
// arrive in one piece or in two.
TEST(FailureAnswer, HeadLimitCountsFromTheEndOfTheRequestBefore) {
    const EchoServer echo;
    const std::string first = "GET /1 HTTP/1.1\r\n\r\n";
    struct Case {
        std::string next;
        std::string answer;
    };
    const Case cases[] = {
        {head_of_size(4096), echoed("GET / []")},
        {head_of_size(4097), too_large},
        {empty_lines(1) + head_of_size(4094), echoed("GET / []")},
        {empty_lines(1) + head_of_size(4095), too_large},
    };
    // Pipelined means both requests come in one piece; kept alive means the second arrives as its
    // own piece.
    for (const Case& c : cases) {
        const std::string answer = echoed("GET /1 []") + c.answer;
        EXPECT_EQ(echo.serve({first + c.next}).written, answer) << "pipelined, " << c.next.size();
        EXPECT_EQ(echo.serve({first, c.next}).written, answer) << "kept alive, " << c.next.size();
    }
}

}  // namespace
