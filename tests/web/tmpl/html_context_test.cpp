/*
 * Tests `HtmlContext`, which reads template text and tracks where an action inside it would fall.
 * `where` names that state, and `escaper` gives the HTML or script escaper, or nothing where no
 * value may go. `after_value` records that a value was written, so the text that follows reads as
 * coming after an operand. Two contexts compare equal when the same text would parse the same way
 * after either. `after` feeds one text to a fresh context.
 */
#include "web/tmpl/html_context.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using web::tmpl::Escaper;
using web::tmpl::HtmlContext;

HtmlContext after(std::string_view text) {
    HtmlContext context;
    context.feed(text);
    return context;
}

TEST(HtmlContext, FollowsTheDocumentToEachAction) {
    struct Case {
        std::string_view text;    ///< the template's text before the action
        std::string_view where;
    };
    // Within these cases, a `>` inside a quoted attribute does not close the tag, and a comment
    // ends only at "-->". Title, textarea and xmp end only at their own end tag. A script is
    // JavaScript when it has no type, or when its first type attribute names JavaScript, in any
    // letter case and with any parameters after ';'. After `=`, `+` or `return`, a slash starts a
    // regular expression; after a name, `)` or `++` it divides. A slash inside a character class
    // does not end the expression. "</scripts>" is no end tag, and after "<!--" even "</script>"
    // stays inside the script.
    const Case cases[] = {
        {"", "HTML text"},
        {"<p class=\"x\">", "HTML text"},
        {"<!doctype html>", "HTML text"},
        {"<a title='x>'>", "HTML text"},
        {"a < b", "HTML text"},
        {"<", "a tag"},
        {"</", "a tag"},
        {"<a ", "a tag"},
        {"<a href", "a tag"},
        {"<a title=\"x>\"", "a tag"},
        {"<a href=", "an attribute value"},
        {"<a href=\"", "an attribute value"},
        {"<a href='", "an attribute value"},
        {"<a href=x", "an attribute value"},
        {"<!", "a markup declaration"},
        {"<!doctype ", "a markup declaration"},
        {"<!-- ", "an HTML comment"},
        {"<!-- -- >", "an HTML comment"},
        {"<!-- --> ", "HTML text"},
        {"<title>", "a title or textarea element"},
        {"<title><script></title>", "HTML text"},
        {"<textarea><a href=\"", "a title or textarea element"},
        {"<title></", "what may be an end tag"},
        {"<xmp><script></xmp>", "HTML text"},
        {"<style>", "a style element or a script that is not JavaScript"},
        {"<style></style>", "HTML text"},
        {"<script type=\"text/template\">", "a style element or a script that is not JavaScript"},
        {"<plaintext></plaintext>", "a script element after \"<!--\", or a plaintext element"},
        {"<script>", "JavaScript code"},
        {"<SCRIPT type=\"text/javascript\">", "JavaScript code"},
        {"<script type='Module' src=x>", "JavaScript code"},
        {"<script type=\"text/javascript; charset=utf-8\">", "JavaScript code"},
        {"<script type=\"text/template\" type=\"text/javascript\">", "a style element or a script that is not JavaScript"},
        {"<script>var s = \"", "a JavaScript string"},
        {"<script>var s = 'it\\'s ", "a JavaScript string"},
        {"<script>var s = \"a\\\"\"; ", "JavaScript code"},
        {"<script>`", "a JavaScript template literal"},
        {"<script>`${", "a JavaScript template literal's \"${\""},
        {"<script>// ", "a JavaScript comment"},
        {"<script>// x\n", "JavaScript code"},
        {"<script>/* * ", "a JavaScript comment"},
        {"<script>/* */ ", "JavaScript code"},
        {"<script>x = /", "a JavaScript regular expression"},
        {"<script>x = a /", "JavaScript code"},
        {"<script>x = f() /", "JavaScript code"},
        {"<script>return /", "a JavaScript regular expression"},
        {"<script>x++ /", "JavaScript code"},
        {"<script>x + /", "a JavaScript regular expression"},
        {"<script>x = /a\\/\"/; ", "JavaScript code"},
        {"<script>x = /[/\"]/; ", "JavaScript code"},
        {"<script>x = /a/; s = '", "a JavaScript string"},
        {"<script></script>", "HTML text"},
        {"<script>s = \"</script>", "HTML text"},
        {"<script></SCRIPT >", "HTML text"},
        {"<script></script ", "a tag"},
        {"<script></script", "what may be an end tag"},
        {"<script>x = \"</scripts>\"; ", "JavaScript code"},
        {"<script><!-", "what may be \"<!--\""},
        {"<script><!--", "a script element after \"<!--\", or a plaintext element"},
        {"<script><!--</script>", "a script element after \"<!--\", or a plaintext element"},
    };
    // `where` returns the state's description in words.
    for (const Case& c : cases) EXPECT_EQ(after(c.text).where(), c.where) << c.text;
}

TEST(HtmlContext, EscapesOnlyInTextAndInScriptCode) {
    EXPECT_EQ(after("<p>").escaper(), Escaper::html);
    EXPECT_EQ(after("<title>").escaper(), Escaper::html);
    EXPECT_EQ(after("<script>f(").escaper(), Escaper::script);
    EXPECT_EQ(after("<script>x = a /").escaper(), Escaper::script);
    // Each of these texts gives no escaper: an attribute value, a comment, a style element, a
    // JavaScript string, and a cut-off end tag.
    for (std::string_view refused : {"<a href=\"", "<!-- ", "<style>", "<script>'", "<script></script", "<title></"})
        EXPECT_EQ(after(refused).escaper(), std::nullopt) << refused;
}

TEST(HtmlContext, AValueInScriptCodeIsFollowedByAnOperator) {
    HtmlContext context = after("<script>x = ");
    // Without this call, "x = /" would start a regular expression. With it, the slash reads as
    // division.
    context.after_value();
    context.feed("/");
    EXPECT_EQ(context.where(), "JavaScript code");  // "{{ .a }} / 2" divides
}

// Equality ignores the text already read and compares only the state, so "<p>" equals
// "<table><tr>". It still tells a slash that divides from one that starts a regular expression.
TEST(HtmlContext, ComparesEqualWhereTheSameTextWouldFollow) {
    EXPECT_EQ(after("<p>"), after("<table><tr>"));
    EXPECT_EQ(after("<script>f(1); "), after("<script>g(); "));
    EXPECT_FALSE(after("<p>") == after("<script>"));
    EXPECT_FALSE(after("<script>x = ") == after("<script>x = a"));
}

}  // namespace
