// The connection layer driven with raw bytes through an in-memory stream: keep-alive,
// pipelining, 100-continue, HEAD and bodies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/case_name.hpp"
#include "tests/web/http/session_fixture.hpp"

namespace {


// pieces are the client's bytes, served one after another; answer is everything written, 100
// Continue lines included, with Date: * in place of the date.
struct ExchangeCase {
    const char* name;
    std::vector<std::string> pieces;
    std::string answer;
};

// HTTP/1.1 stays open unless Connection lists close, in any case. HTTP/1.0, or no version, closes
// unless it asks for keep-alive, which the answer then repeats, and close wins over keep-alive.
// Once the connection is closed, later pieces get no answer. HEAD's length 13 is the size of "HEAD
// /page []". 100 Continue goes out before the body is read, even when no body follows or the body
// is then refused; 4194305 is one past the default limit of 4 * 1024 * 1024.
const ExchangeCase exchange_cases[] = {
    {"HTTP/1.1 stays open", {"GET /a HTTP/1.1\r\n\r\n", "GET /b HTTP/1.1\r\n\r\n"},
     echoed("GET /a []") + echoed("GET /b []")},
    {"HTTP/1.0 closes", {"GET /a HTTP/1.0\r\n\r\n", "GET /b HTTP/1.1\r\n\r\n"},
     echoed("GET /a []", "Connection: close\r\n")},
    {"HTTP/1.0 with keep-alive", {"GET /a HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", "GET /b HTTP/1.0\r\n\r\n"},
     echoed("GET /a []", "Connection: keep-alive\r\n") + echoed("GET /b []", "Connection: close\r\n")},
    {"HTTP/1.0 with keep-alive and close", {"GET / HTTP/1.0\r\nConnection: keep-alive, close\r\n\r\n"},
     echoed("GET / []", "Connection: close\r\n")},
    {"no version is HTTP/1.0", {"GET /\r\n\r\n", "GET /b HTTP/1.1\r\n\r\n"}, echoed("GET / []", "Connection: close\r\n")},
    {"close", {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", "GET /b HTTP/1.1\r\n\r\n"},
     echoed("GET / []", "Connection: close\r\n")},
    {"Close in a list", {"GET / HTTP/1.1\r\nConnection: Upgrade, Close\r\n\r\n"}, echoed("GET / []", "Connection: close\r\n")},
    {"empty lines between requests", {"\r\n\r\nGET /a HTTP/1.1\r\n\r\n\r\n", "\nGET /b HTTP/1.1\r\n\r\n"},
     echoed("GET /a []") + echoed("GET /b []")},
    {"HEAD sends no body", {"HEAD /page HTTP/1.1\r\n\r\n"},
     "HTTP/1.1 200 OK\r\nDate: *\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 13\r\n\r\n"},
    {"body by length", {"POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhel", "lo"}, echoed("POST / [hello]")},
    {"body any method", {"GET / HTTP/1.1\r\nContent-Length: 2\r\n\r\nhiGET /b HTTP/1.1\r\n\r\n"},
     echoed("GET / [hi]") + echoed("GET /b []")},
    {"chunked body", {"PUT / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", "2\r\nde\r\n0\r\nX: 1\r\n\r\n"},
     echoed("PUT / [abcde]")},
    {"chunked beside a length closes",
     {"PUT / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\n0\r\n\r\n", "GET / HTTP/1.1\r\n\r\n"},
     echoed("PUT / [a]", "Connection: close\r\n")},
    {"continue before the body", {"PUT / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n", "ok"},
     "HTTP/1.1 100 Continue\r\n\r\n" + echoed("PUT / [ok]")},
    {"continue without a body", {"GET / HTTP/1.1\r\nExpect: 100-Continue\r\n\r\n"},
     "HTTP/1.1 100 Continue\r\n\r\n" + echoed("GET / []")},
    {"continue then too large", {"PUT / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4194305\r\n\r\n"},
     "HTTP/1.1 100 Continue\r\n\r\n" + failure_answer("413 Request Entity Too Large", "Request Entity Too Large")},
    {"well-formed form", {"POST / HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: 23\r\n\r\n"
                          "--b\r\nA: 1\r\n\r\nv\r\n--b--\r\n"},
     echoed("POST / [--b\r\nA: 1\r\n\r\nv\r\n--b--\r\n]")},
    {"constant body", {"GET /constant HTTP/1.1\r\n\r\n"}, echoed("constant")},
    {"throwing handler", {"GET /throw HTTP/1.1\r\n\r\n", "GET / HTTP/1.1\r\n\r\n"},
     failure_answer("500 Internal Server Error", "Internal Server Error")},
    {"method not checked here", {"get / HTTP/1.1\r\n\r\n"}, echoed("get / []")},
};

class Exchange : public testing::TestWithParam<ExchangeCase> {};

TEST_P(Exchange, AnswersAsTheProtocolSays) {
    const EchoServer echo;
    EXPECT_EQ(echo.serve(GetParam().pieces).written, GetParam().answer);
}

// Splitting every piece into single bytes makes a read end at every possible point, so every parse
// state must resume across reads.
TEST_P(Exchange, AnswersTheSameWhenEveryByteComesAlone) {
    const EchoServer echo;
    std::vector<std::string> bytes;
    for (const std::string& piece : GetParam().pieces)
        for (char c : piece) bytes.emplace_back(1, c);
    EXPECT_EQ(echo.serve(bytes).written, GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Cases, Exchange, testing::ValuesIn(exchange_cases), support::case_name);

TEST(Pipelining, AnswersTwoInOrderInOneWrite) {
    const EchoServer echo;
    const support::Served served = echo.serve({"GET /1 HTTP/1.1\r\n\r\nGET /2 HTTP/1.1\r\n\r\n"});
    EXPECT_EQ(served.written, echoed("GET /1 []") + echoed("GET /2 []"));
    // One write shows that answers to requests read together are sent together.
    EXPECT_EQ(served.writes, 1u);
}

TEST(Pipelining, AnswersManyInOrderWritingWhenTheBufferFills) {
    const EchoServer echo;
    std::string requests, answers;
    for (int i = 0; i < 200; ++i) {
        requests += "GET /" + std::to_string(i) + " HTTP/1.1\r\n\r\n";
        answers += echoed("GET /" + std::to_string(i) + " []");
    }
    std::vector<std::string> pieces;
    // The requests are cut into 1000-byte pieces, so some requests straddle two reads.
    for (std::size_t at = 0; at < requests.size(); at += 1000) pieces.push_back(requests.substr(at, 1000));
    const support::Served served = echo.serve(pieces);
    EXPECT_EQ(served.written, answers);
    // Fewer than 50 writes means that, on average, more than four answers go out per write.
    EXPECT_LT(served.writes, 200u / 4);
}

TEST(Pipelining, KeepsEachBodyUntilItIsSent) {
    // Bodies of the handler's own that don't fit in the write buffer, and more constant
    // bodies than one write gathers.
    const EchoServer echo;
    // Each /big body of 5000 bytes is larger than the 4096-byte write buffer, and the /x after it
    // checks that order is kept behind it.
    std::string requests, answers;
    for (int i = 0; i < 3; ++i) {
        requests += "GET /big HTTP/1.1\r\n\r\nGET /x HTTP/1.1\r\n\r\n";
        answers += echoed(std::string(5000, 'b')) + echoed("GET /x []");
    }
    for (int i = 0; i < 40; ++i) {
        requests += "GET /constant HTTP/1.1\r\n\r\n";
        answers += echoed("constant");
    }
    // All 46 answers must come out whole and in request order.
    EXPECT_EQ(echo.serve({requests}).written, answers);
}

TEST(Bodies, LongerThanTheReadBufferHaveTheirOwnStorage) {
    // A 256-byte read buffer with a 1000-byte body that arrives split 100 and 900 makes the body
    // need storage of its own; the GET after it shows reading resumes afterward.
    const EchoServer echo({.read_buffer_size = 256});
    const std::string body(1000, 'q');
    const std::string head = "POST / HTTP/1.1\r\nContent-Length: 1000\r\n\r\n";
    EXPECT_EQ(echo.serve({head + body.substr(0, 100), body.substr(100), "GET / HTTP/1.1\r\n\r\n"}).written,
              echoed("POST / [" + body + "]") + echoed("GET / []"));
}

TEST(Bodies, ChunkedLinesUseTheWholeReadBufferWhateverTheHead) {
    const EchoServer echo({.read_buffer_size = 128});
    const std::string head = "PUT / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nX-Fill: " + std::string(60, 'f') + "\r\n\r\n";
    const std::string chunk_line = "5;" + std::string(100, 'e') + "\r\n";
    EXPECT_EQ(echo.serve({head + chunk_line + "hello\r\n0\r\n\r\n"}).written, echoed("PUT / [hello]"));
}

}  // namespace
