/*
 * Tests the escapers that make text safe for HTML and for JSON inside a script, and `print`, which
 * writes a template value with one of them. Each helper appends into a fresh string and returns
 * it, so a test compares whole outputs. `printed` calls `finish` on the `Output` before it reads
 * the string, and returns the error text instead of the output when `print` fails.
 */
#include "web/tmpl/escape.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace std::string_view_literals;
using web::tmpl::Escaper;
using web::tmpl::Value;

std::string html(std::string_view text) {
    std::string out;
    web::tmpl::append_html_text_escaped(out, text);
    return out;
}

std::string json(std::string_view text) {
    std::string out;
    web::tmpl::append_json_string(out, text);
    return out;
}

std::string printed(const Value& value, Escaper escaper) {
    std::string out;
    web::tmpl::Output output(out);
    const web::Result failed = web::tmpl::print(output, value, escaper);
    output.finish();
    // A `Result` that tests true carries the error, and its text replaces the partial output, so a
    // case sees either what was written or why it failed, never both.
    return failed ? "error: " + failed->text : out;
}

TEST(HtmlEscape, ReplacesTheSpecialCharactersAndPassesTheRest) {
    // `+` is escaped as well, which is why a number such as 1e+21 prints as "1e&#43;21" in HTML
    // below.
    EXPECT_EQ(html("\"&'+<>"), "&#34;&amp;&#39;&#43;&lt;&gt;");
    // A NUL becomes U+FFFD, written as its three UTF-8 bytes.
    EXPECT_EQ(html("a\0b"sv), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(html("<script>alert('x')</script>"), "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;");
    const std::string_view passes = "Viel Spa\xC3\x9F! 0.5 -1 = ; / \\ ` \x7F \xFF";
    EXPECT_EQ(html(passes), passes);
    EXPECT_EQ(html(""), "");
}

TEST(JsonString, CannotEndTheScriptElementOrTheLine) {
    struct Case {
        std::string_view text;
        std::string_view json;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"</script><!--", R"("\u003c/script\u003e\u003c!--")"},
        {"&", R"("\u0026")"},
        {"\n\r\t\x01\x1f", R"("\n\r\t\u0001\u001f")"},
        {"\0"sv, R"("\u0000")"},
        {"\xE2\x80\xA8\xE2\x80\xA9", R"("\u2028\u2029")"},
        {"Spa\xC3\x9F \xF0\x9F\x98\x80", "\"Spa\xC3\x9F \xF0\x9F\x98\x80\""},
        {"\x80", R"("\ufffd")"},              // a lone continuation byte
        {"\xC0\x80", R"("\ufffd\ufffd")"},    // an overlong NUL
        {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},  // a surrogate
        {"\xE2\x80", R"("\ufffd\ufffd")"},    // cut short
        {"'", R"("'")"},
    };
    for (const Case& c : cases) EXPECT_EQ(json(c.text), c.json) << c.text;
}

TEST(Print, WritesTextFormsInHtmlAndJsonInScripts) {
    const std::array<double, 2> row{0.1, -2.0};
    const std::array<std::array<double, 2>, 2> table{{{0, 0}, {0.5, 1e21}}};
    struct Case {
        Value value;
        std::string_view html;
        std::string_view script;
    };
    // In a script, a scalar is padded with spaces, except that a negative number starts straight
    // with its '-'. The null `Value` prints nothing in HTML. Rows separate items with spaces in
    // HTML and with commas in JSON.
    const Case cases[] = {
        {Value{}, "", " null "},
        {std::int64_t{7}, "7", " 7 "},
        {std::int64_t{-7}, "-7", "-7 "},
        {0.25, "0.25", " 0.25 "},
        {1e21, "1e&#43;21", " 1e+21 "},
        {"a<b"sv, "a&lt;b", R"("a\u003cb")"},
        {web::tmpl::Row(row), "[0.1 -2]", "[0.1,-2]"},
        {web::tmpl::Rows(std::span(table)), "[[0 0] [0.5 1e&#43;21]]", "[[0,0],[0.5,1e+21]]"},
        {web::tmpl::Rows(), "[]", "[]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printed(c.value, Escaper::html), c.html);
        EXPECT_EQ(printed(c.value, Escaper::script), c.script);
    }
}

TEST(Print, RefusesNumbersThatJsonCannotHold) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::array<std::array<double, 2>, 1> table{{{1, inf}}};
    // The error names the first such number; the largest doubles, and the smallest, pass.
    const std::array<std::array<double, 2>, 4> later{
        {{std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()},
         {std::numeric_limits<double>::denorm_min(), 0},
         {2, -inf},
         {std::nan(""), 3}}};
    const std::array<double, 3> row{0, std::nan(""), inf};
    // NaN and the infinities fail only in a script; in HTML, NaN prints as plain "nan". In
    // `later`, -inf in the third row is reported before the NaN in the fourth.
    EXPECT_EQ(printed(std::nan(""), Escaper::script), "error: json: unsupported value: nan");
    EXPECT_EQ(printed(web::tmpl::Rows(std::span(table)), Escaper::script), "error: json: unsupported value: inf");
    EXPECT_EQ(printed(web::tmpl::Rows(std::span(later)), Escaper::script), "error: json: unsupported value: -inf");
    EXPECT_EQ(printed(web::tmpl::Row(row), Escaper::script), "error: json: unsupported value: nan");
    EXPECT_EQ(printed(std::nan(""), Escaper::html), "nan");
}

}  // namespace
