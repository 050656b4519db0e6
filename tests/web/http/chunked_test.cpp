/*
 * Tests ChunkedDecoder with a body limit of 10 bytes and a 32-byte limit on size and trailer
 * lines. The decode helper feeds each case in pieces of every size, from one byte to the whole
 * input. It keeps unconsumed bytes and hands them back with the next piece, and collects the body,
 * the failure and the bytes consumed. Each case must come out the same however it is split.
 */
#include "web/http/chunked.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "tests/support/case_name.hpp"

namespace {

using web::http::ChunkedDecoder;
using web::http::Failure;
using Outcome = ChunkedDecoder::Step::Outcome;

constexpr std::size_t limit = 10;
constexpr std::size_t line_limit = 32;

/// What decoding gave: the body, or the failure.
struct Decoded {
    // Set only on success. A failure sets only failure, and input that ends early leaves every
    // field empty or 0.
    std::optional<std::string> body;
    std::optional<Failure> failure;
    std::size_t consumed = 0;
    bool operator==(const Decoded&) const = default;
};

// Lets gtest print a Decoded in failure messages; a failure shows as its enum value.
void PrintTo(const Decoded& decoded, std::ostream* out) {
    *out << "body " << (decoded.body ? '"' + *decoded.body + '"' : "none") << ", failure "
         << (decoded.failure ? std::to_string(static_cast<int>(*decoded.failure)) : "none") << ", consumed "
         << decoded.consumed;
}

/// Decodes `input` given in pieces of `piece` bytes, each call getting the unconsumed rest
/// and the next piece, as the connection does.
Decoded decode(const std::string& input, std::size_t piece) {
    ChunkedDecoder decoder(limit, line_limit);
    std::string body;
    std::string pending;
    std::size_t given = 0, consumed = 0;
    for (;;) {
        // more is 0 once all input has been given; the decoder still gets one more call on what is
        // pending.
        const std::size_t more = std::min(piece, input.size() - given);
        pending += input.substr(given, more);
        given += more;
        const ChunkedDecoder::Step step = decoder.decode(pending, body);
        // Consumed bytes are dropped from the front; the rest stays for the next call.
        pending.erase(0, step.consumed);
        consumed += step.consumed;
        if (step.outcome == Outcome::done) return {body, std::nullopt, consumed};
        // consumed is reported as 0 on failure, so the expected failures carry 0.
        if (step.outcome == Outcome::failed) return {std::nullopt, step.failure, 0};
        // Reached only when a call with no new bytes still neither finishes nor fails.
        if (more == 0) return {};  // the input ended first
    }
}

struct ChunkedCase {
    const char* name;
    std::string input;
    Decoded expected;
};

// Example: "two chunks" consumes 3 + 5 + 3 + 4 + 3 + 2 = 20 bytes. That is each size line, each
// chunk with its line end, the last-chunk line and the final empty line. Fifteen hex digits pass
// and sixteen fail even when the value is 1, so the digit count is limited, not only the value.
const ChunkedCase chunked_cases[] = {
    {"two chunks", "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n", {"abcde", {}, 20}},
    {"bare line feeds", "3\nabc\n0\n\n", {"abc", {}, 9}},
    {"hex digits either case", "a\r\n0123456789\r\n0\r\n\r\n", {"0123456789", {}, 20}},
    {"extension ignored", "2;name=value\r\nab\r\n0 ; last\r\n\r\n", {"ab", {}, 30}},
    {"trailer lines", "1\r\na\r\n0\r\nX-Sum: 1\r\nY: 2\r\n\r\n", {"a", {}, 27}},
    {"bytes after the body left alone", "0\r\n\r\nGET", {"", {}, 5}},
    {"exactly the limit", "a\r\n0123456789\r\n0\r\n\r\n", {"0123456789", {}, 20}},
    {"one past the limit", "5\r\nabcde\r\n6\r\nfghijk\r\n0\r\n\r\n", {{}, Failure::body_too_large, 0}},
    {"no hex digit", "\r\n", {{}, Failure::chunk_size_empty, 0}},
    {"sixteen hex digits", "0000000000000001\r\na\r\n0\r\n\r\n", {{}, Failure::chunk_size_too_large, 0}},
    {"fifteen hex digits", "000000000000001\r\na\r\n0\r\n\r\n", {"a", {}, 25}},
    {"junk after size", "5x\r\n", {{}, Failure::chunk_size_line_invalid, 0}},
    {"size line too long", "1;" + std::string(40, 'e') + "\r\n", {{}, Failure::chunk_size_line_too_long, 0}},
    {"data longer than its size", "2\r\nabc\r\n", {{}, Failure::chunk_crlf_missing, 0}},
    {"trailer without colon", "0\r\nnope\r\n\r\n", {{}, Failure::trailer_invalid, 0}},
    {"trailers too large", "0\r\nX: " + std::string(40, 'v') + "\r\n\r\n", {{}, Failure::trailer_too_large, 0}},
    {"input ends early", "3\r\nab", {}},
};

class Chunked : public testing::TestWithParam<ChunkedCase> {};

TEST_P(Chunked, DecodesAtOnceAndSplitAtEveryByte) {
    const ChunkedCase& c = GetParam();
    // piece runs from 1 up to the whole input, which covers every split point and also no split at
    // all.
    for (std::size_t piece = 1; piece <= c.input.size(); ++piece) EXPECT_EQ(decode(c.input, piece), c.expected) << piece;
}

INSTANTIATE_TEST_SUITE_P(Cases, Chunked, testing::ValuesIn(chunked_cases), support::case_name);

}  // namespace
