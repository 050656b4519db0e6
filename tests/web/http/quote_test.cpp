#include "web/http/quote.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.hpp"

namespace {

struct QuoteCase {
    const char* name;
    std::string bytes;
    std::string quoted;
};

const QuoteCase quote_cases[] = {
    {"plain text", "GET / HTTP/1.1", R"("GET / HTTP/1.1")"},
    {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
    {"short escapes", "\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
    {"other control bytes", std::string("\x00\x01\x1f\x7f", 4), R"("\x00\x01\x1f\x7f")"},
    {"printable UTF-8 stays", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
    {"invalid lead byte", "a\xff" "b", R"("a\xffb")"},
    {"truncated sequence", "\xc3", R"("\xc3")"},
    {"truncated before ASCII", "\xe2\x82" "A", R"("\xe2\x82A")"},
    {"overlong form", "\xc0\xaf", R"("\xc0\xaf")"},
    {"surrogate", "\xed\xa0\x80", R"("\xed\xa0\x80")"},
    {"past U+10FFFF", "\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},
    {"no-break space", "\xc2\xa0", R"("\u00a0")"},
    {"C1 control", "\xc2\x85", R"("\u0085")"},
    {"zero-width space", "\xe2\x80\x8b", R"("\u200b")"},
    {"tag character", "\xf3\xa0\x80\x81", R"("\U000e0001")"},
    {"unassigned plane 16", "\xf4\x8f\xbf\xbf", R"("\U0010ffff")"},
    {"empty", "", R"("")"},
};

class Quote : public testing::TestWithParam<QuoteCase> {};

TEST_P(Quote, WritesTheBytesAsOneQuotedString) { EXPECT_EQ(web::http::quote(GetParam().bytes), GetParam().quoted); }

INSTANTIATE_TEST_SUITE_P(Cases, Quote, testing::ValuesIn(quote_cases), support::case_name);

TEST(QuoteBuffer, QuotesUpTo400BytesWhole) {
    const std::string bytes(400, 'a');
    EXPECT_EQ(web::http::quote_buffer(bytes), '"' + bytes + '"');
}

TEST(QuoteBuffer, QuotesTheFirstAndLast200OfMoreApart) {
    const std::string bytes = std::string(200, 'a') + "\n" + std::string(200, 'z');
    EXPECT_EQ(web::http::quote_buffer(bytes), '"' + std::string(200, 'a') + "\"...\"" + std::string(200, 'z') + '"');
    const std::string head = "GET /" + std::string(500, 'x') + " HTTP/1.1\r\n";
    // The halves count input bytes, not output bytes: GET / (5 bytes) plus 195 x make the head,
    // and 189 x plus the 11 bytes of " HTTP/1.1\r\n" make the tail. In the first input, the
    // newline at byte 200 falls in neither half and is dropped.
    EXPECT_EQ(web::http::quote_buffer(head), "\"GET /" + std::string(195, 'x') + "\"...\"" + std::string(189, 'x') +
                                                 " HTTP/1.1\\r\\n\"");
}

}  // namespace
