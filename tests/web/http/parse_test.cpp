/*
 * Tests parse_head, which splits a request head out of a writable buffer into a Request. It
 * reports need_more, complete with the head size and body framing, or failed with a failure kind
 * and subject. Parsed copies each input into storage of exactly its size and parses it there;
 * text_of builds the 400 answer text from the failure and that storage. The tables check that
 * whole failing heads give their exact messages, and that every shorter prefix of a head, good or
 * bad, still asks for more.
 */
#include "web/http/parse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/case_name.hpp"

namespace {

using web::http::BodyFraming;
using web::http::HeadParse;
using web::http::Request;

/// Parses `bytes` from storage of exactly their size, so a read past the end is a read
/// past the allocation.
struct Parsed {
    explicit Parsed(const std::string& bytes) : storage(bytes.begin(), bytes.end()) {
        // The span is writable; the last test checks that the buffer keeps its bytes when parsing
        // fails.
        result = web::http::parse_head(std::span<char>(storage.data(), storage.size()), request);
    }
    std::vector<char> storage;
    Request request;
    HeadParse result;
};

std::string text_of(const Parsed& parsed) {
    // The whole storage is passed so the message can quote the buffer and give its size.
    return web::http::failure_text(parsed.result.failure, parsed.result.subject,
                                   std::string_view(parsed.storage.data(), parsed.storage.size()));
}

// ---- Heads that fail, with the whole text of their 400 answer ----

struct FailureCase {
    const char* name;
    std::string head;
    std::string text;
};

// Messages quote the buffer with \r, \n and \t escaped, and the size counts raw bytes:
// "GET\r\n\r\n" is 7. A line with no colon, or a continuation with no header above it, is an
// invalid header name. Nineteen digits in Content-Length fail even when the value is 1.
const FailureCase failure_cases[] = {
    {"no space", "GET\r\n\r\n",
     R"(error when reading request headers: cannot find http request method in "GET\r\n\r\n". Buffer size=7, contents: "GET\r\n\r\n")"},
    {"leading space", " / HTTP/1.1\n\n",
     R"(error when reading request headers: cannot find http request method in " / HTTP/1.1\n\n". Buffer size=13, contents: " / HTTP/1.1\n\n")"},
    {"empty target", "GET  HTTP/1.1\n\n",
     R"(error when reading request headers: requestURI cannot be empty in "GET  HTTP/1.1\n\n". Buffer size=15, contents: "GET  HTTP/1.1\n\n")"},
    {"empty target without version", "GET \n\n",
     R"(error when reading request headers: requestURI cannot be empty in "GET \n\n". Buffer size=6, contents: "GET \n\n")"},
    {"space in name", "GET / HTTP/1.1\nHost : a\n\n",
     R"(error when reading request headers: invalid header key "Host ". Buffer size=25, contents: "GET / HTTP/1.1\nHost : a\n\n")"},
    {"tab in name", "GET / HTTP/1.1\nX\tY: a\n\n",
     R"(error when reading request headers: invalid header key "X\tY". Buffer size=23, contents: "GET / HTTP/1.1\nX\tY: a\n\n")"},
    {"no colon", "GET / HTTP/1.1\nHost\n\n",
     R"(error when reading request headers: invalid header name. Buffer size=21, contents: "GET / HTTP/1.1\nHost\n\n")"},
    {"continuation with nothing above", "GET / HTTP/1.1\n a: b\n\n",
     R"(error when reading request headers: invalid header name. Buffer size=22, contents: "GET / HTTP/1.1\n a: b\n\n")"},
    {"length empty", "PUT / HTTP/1.1\nContent-Length:\n\n",
     R"(error when reading request headers: cannot parse Content-Length: empty integer. Buffer size=32, contents: "PUT / HTTP/1.1\nContent-Length:\n\n")"},
    {"length first char", "PUT / HTTP/1.1\nContent-Length: -1\n\n",
     R"(error when reading request headers: cannot parse Content-Length: unexpected first char found. Expecting 0-9. Buffer size=35, contents: "PUT / HTTP/1.1\nContent-Length: -1\n\n")"},
    {"length non numeric", "PUT / HTTP/1.1\ncontent-length: 1 2\n\n",
     R"(error when reading request headers: cannot parse Content-Length: non-numeric chars found. Buffer size=36, contents: "PUT / HTTP/1.1\ncontent-length: 1 2\n\n")"},
    {"length 19 digits", "PUT / HTTP/1.1\nContent-Length: 0000000000000000001\n\n",
     R"(error when reading request headers: cannot parse Content-Length: too long int. Buffer size=52, contents: "PUT / HTTP/1.1\nContent-Length: 0000000000000000001\n\n")"},
    {"lengths that differ", "PUT / HTTP/1.1\nContent-Length: 1\nContent-Length: 2\n\n",
     R"(error when reading request headers: conflicting Content-Length values. Buffer size=52, contents: "PUT / HTTP/1.1\nContent-Length: 1\nContent-Length: 2\n\n")"},
    {"forbidden trailer", "PUT / HTTP/1.1\nTrailer: X-Sum, content-length\n\n",
     R"(error when reading request headers: contain forbidden trailer. Buffer size=47, contents: "PUT / HTTP/1.1\nTrailer: X-Sum, content-length\n\n")"},
};

class ParseFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ParseFailure, NamesTheFailureWithTheBuffer) {
    const Parsed parsed(GetParam().head);
    ASSERT_EQ(parsed.result.outcome, HeadParse::Outcome::failed);
    // Every failure here maps to status 400.
    EXPECT_EQ(web::http::status_of(parsed.result.failure), 400);
    EXPECT_EQ(text_of(parsed), GetParam().text);
}

TEST_P(ParseFailure, NeedsMoreAtEveryEarlierEnd) {
    const std::string& head = GetParam().head;
    // A failure is reported only once the whole head is present; every shorter prefix, from empty
    // up, gives need_more.
    for (std::size_t size = 0; size < head.size(); ++size)
        EXPECT_EQ(Parsed(head.substr(0, size)).result.outcome, HeadParse::Outcome::need_more) << size;
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseFailure, testing::ValuesIn(failure_cases), support::case_name);

TEST(ParseFailureText, QuotesALongBufferByItsEnds) {
    // 3 + 500 + 4 = 507 bytes.
    const std::string head = "GET" + std::string(500, 'x') + "\r\n\r\n";
    const Parsed parsed(head);
    // A buffer this long is quoted by its ends. First come 200 bytes ("GET" and 197 x), then
    // "...", then the last 200: 196 x and the four line-ending bytes, shown escaped.
    const std::string ends = '"' + ("GET" + std::string(197, 'x')) + "\"...\"" + std::string(196, 'x') + "\\r\\n\\r\\n\"";
    EXPECT_EQ(text_of(parsed), "error when reading request headers: cannot find http request method in " + ends +
                                   ". Buffer size=507, contents: " + ends);
}

// ---- Heads that parse ----

struct HeadCase {
    const char* name;
    std::string bytes;
    std::size_t size;  ///< of the head; bytes after it belong to what follows
    std::string method, target;
    bool http11;
    std::vector<std::pair<std::string, std::string>> headers;
    // Defaults, for cases with no body: no framing and length 0.
    BodyFraming::Kind body = BodyFraming::Kind::none;
    std::uint64_t length = 0;
};

// Example: "plain" is 16 bytes of request line, 9 of header and 2 of blank line, 27 in all. A
// missing version means HTTP/1.0, and a version in another case is not HTTP/1.1. The method is
// kept as sent, and values lose outer spaces and tabs. A folded value keeps one space for each
// line-break or leading-whitespace byte, so "a\r\n  b" gives "a    b".
const HeadCase head_cases[] = {
    {"plain", "GET / HTTP/1.1\r\nHost: a\r\n\r\n", 27, "GET", "/", true, {{"Host", "a"}}},
    {"bare line feeds", "GET /x HTTP/1.1\nHost: a\n\n", 25, "GET", "/x", true, {{"Host", "a"}}},
    {"empty lines first", "\r\n\nGET / HTTP/1.1\r\n\r\n", 21, "GET", "/", true, {}},
    {"no version is HTTP/1.0", "GET /plot\r\n\r\n", 13, "GET", "/plot", false, {}},
    {"HTTP/1.0", "GET / HTTP/1.0\r\n\r\n", 18, "GET", "/", false, {}},
    {"version compared exactly", "GET / http/1.1\r\n\r\n", 18, "GET", "/", false, {}},
    {"spaces in target", "GET /a b HTTP/1.1\r\n\r\n", 21, "GET", "/a b", true, {}},
    {"method not checked here", "get * HTTP/1.1\r\n\r\n", 18, "get", "*", true, {}},
    {"value trimmed", "GET / HTTP/1.1\r\nX:  \t v w \t\r\nY:\r\n\r\n", 35, "GET", "/", true, {{"X", "v w"}, {"Y", ""}}},
    {"folded value joined by spaces", "GET / HTTP/1.1\r\nX: a\r\n  b\r\n\tc\r\nY: d\r\n\r\n", 39, "GET", "/", true,
     {{"X", "a    b   c"}, {"Y", "d"}}},
    {"folded onto an empty value", "GET / HTTP/1.1\r\nX:\r\n b\r\n\r\n", 26, "GET", "/", true, {{"X", "b"}}},
    {"next request left alone", "GET /1 HTTP/1.1\r\n\r\nGET /2 HTTP/1.1\r\n\r\n", 19, "GET", "/1", true, {}},
    {"length", "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", 38, "POST", "/", true, {{"Content-Length", "5"}},
     BodyFraming::Kind::length, 5},
    {"length of 18 digits", "POST / HTTP/1.1\r\nContent-Length: 999999999999999999\r\n\r\n", 55, "POST", "/", true,
     {{"Content-Length", "999999999999999999"}}, BodyFraming::Kind::length, 999999999999999999},
    {"same length twice", "POST / HTTP/1.1\r\nContent-Length: 2\r\ncontent-length: 2\r\n\r\n", 57, "POST", "/", true,
     {{"Content-Length", "2"}, {"content-length", "2"}}, BodyFraming::Kind::length, 2},
    {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 47, "POST", "/", true,
     {{"Transfer-Encoding", "chunked"}}, BodyFraming::Kind::chunked},
    {"identity is no encoding", "POST / HTTP/1.1\r\nTransfer-Encoding: Identity\r\nContent-Length: 1\r\n\r\n", 67,
     "POST", "/", true, {{"Transfer-Encoding", "Identity"}, {"Content-Length", "1"}}, BodyFraming::Kind::length, 1},
    {"harmless trailer", "POST / HTTP/1.1\r\nTrailer: X-Sum\r\n\r\n", 35, "POST", "/", true, {{"Trailer", "X-Sum"}}},
};

class ParseHead : public testing::TestWithParam<HeadCase> {};

TEST_P(ParseHead, SplitsTheHead) {
    const HeadCase& expected = GetParam();
    const Parsed parsed(expected.bytes);
    ASSERT_EQ(parsed.result.outcome, HeadParse::Outcome::complete) << text_of(parsed);
    // The size ends at the blank line, so bytes of a body or of the next request are left for the
    // caller.
    EXPECT_EQ(parsed.result.size, expected.size);
    EXPECT_EQ(parsed.request.method, expected.method);
    EXPECT_EQ(parsed.request.target, expected.target);
    EXPECT_EQ(parsed.request.http11, expected.http11);
    std::vector<std::pair<std::string, std::string>> headers;
    // Names keep the case they were sent in.
    for (const auto& header : parsed.request.headers) headers.emplace_back(header.name, header.value);
    EXPECT_EQ(headers, expected.headers);
    EXPECT_EQ(parsed.result.body.kind, expected.body);
    EXPECT_EQ(parsed.result.body.length, expected.length);
}

TEST_P(ParseHead, NeedsMoreAtEveryEarlierEnd) {
    const HeadCase& expected = GetParam();
    // Only prefixes shorter than the head must ask for more; a longer prefix of a case with a body
    // already holds a complete head.
    for (std::size_t size = 0; size < expected.size; ++size)
        EXPECT_EQ(Parsed(expected.bytes.substr(0, size)).result.outcome, HeadParse::Outcome::need_more) << size;
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseHead, testing::ValuesIn(head_cases), support::case_name);

TEST(ParseHeadFraming, ChunkedWinsOverLengthInEitherOrderAndIsMarked) {
    // A Content-Length of "x" is no error beside chunked, and chunked counts even as the last of
    // several codings.
    for (const std::string head : {"POST / HTTP/1.1\r\nContent-Length: x\r\nTransfer-Encoding: chunked\r\n\r\n",
                                   "POST / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\nContent-Length: 3\r\n\r\n"}) {
        const Parsed parsed(head);
        ASSERT_EQ(parsed.result.outcome, HeadParse::Outcome::complete) << head;
        EXPECT_EQ(parsed.result.body.kind, BodyFraming::Kind::chunked);
        // length_beside_chunked records that both headers came; it stays false with chunked alone.
        EXPECT_TRUE(parsed.result.body.length_beside_chunked);
    }
    EXPECT_FALSE(Parsed("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n").result.body.length_beside_chunked);
}

TEST(ParseHeadFraming, ExpectContinueWhateverTheCase) {
    // The Expect value is compared without regard to case; other expectations leave
    // expects_continue false.
    EXPECT_TRUE(Parsed("PUT / HTTP/1.1\r\nExpect: 100-Continue\r\n\r\n").result.expects_continue);
    EXPECT_FALSE(Parsed("PUT / HTTP/1.1\r\nExpect: 200-ok\r\n\r\n").result.expects_continue);
}

TEST(ParseHeadEmptyLines, NeedMoreUntilARequestLineEnds) {
    // Leading empty lines are skipped, even 4096 of them, and a request line alone is not yet a
    // head.
    const std::string heads[] = {"\r\n", "\n\r\n\n", "\r\n\r", std::string(4096, '\n'), "\r\nGET / HTTP/1.1\r\n"};
    for (const std::string& head : heads) EXPECT_EQ(Parsed(head).result.outcome, HeadParse::Outcome::need_more) << head.size();
}

TEST(ParseHeadBuffer, FoldsOnlyOnceTheHeadStands) {
    // A failure later in the head must quote the bytes as they came.
    const Parsed parsed("GET / HTTP/1.1\r\nX: a\r\n b\r\nbad\r\n\r\n");
    ASSERT_EQ(parsed.result.outcome, HeadParse::Outcome::failed);
    // The buffer must still hold the raw bytes, including the line break of the fold.
    EXPECT_EQ(std::string(parsed.storage.begin(), parsed.storage.end()), "GET / HTTP/1.1\r\nX: a\r\n b\r\nbad\r\n\r\n");
}

}  // namespace
