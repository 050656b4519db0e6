/*
 * Follows JavaScript one byte at a time so that each point of a script can be classed as code,
 * string, comment or regular expression. `step` dispatches on `state_`. `step_code` keeps the word
 * or run of signs just before, and from it decides whether a "/" would start a regular expression;
 * `step_regex` reads the body of a regular expression. A "/" waits in the slash state until the
 * next byte shows whether it starts a comment, a regular expression or a division. `after_value`
 * puts the state back to code, as just after an operand.
 */
#include "web/tmpl/js_context.hpp"

#include <algorithm>
#include <string_view>

#include "web/base/ascii.hpp"

namespace web::tmpl {
namespace {

// Bytes of 0x80 and above count as identifier bytes, so every byte of a UTF-8 name joins the word.
bool is_identifier_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

/// Keywords after which a "/" starts a regular expression: "return /a/.test(s)".
constexpr std::string_view regex_keywords[] = {
    "break", "case", "continue", "delete", "do", "else", "finally", "in",
    "instanceof", "return", "throw", "try", "typeof", "void",
};

}  // namespace

JsContext::Where JsContext::where() const {
    // A pending "/" is reported as code when only a division can follow, so that "{{ .a }}"
    // printed after "x /" is escaped as code.
    if (state_ == State::slash) return regex_may_follow_ ? Where::regex_start : Where::code;  // "a /" + "2" divides
    return static_cast<Where>(state_);
}

void JsContext::after_value() {
    state_ = State::code;
    regex_may_follow_ = false;  // "{{ .a }} / 2" divides
    word_.clear();
}

void JsContext::step(char c) {
    switch (state_) {
    case State::code:
        step_code(c);
        return;
    case State::slash:
        if (c == '/') {
            state_ = State::line_comment;
        } else if (c == '*') {
            state_ = State::block_comment;
            marked_ = false;
        } else if (regex_may_follow_) {
            // The byte after the "/" is the first of the pattern, so "/[/]/" enters the class at
            // once.
            state_ = State::regex;
            step_regex(c);
        } else {
            state_ = State::code;
            // The "/" was a division, an operator, so an operand (possibly a regular expression)
            // may come next; `step_code` then updates this for `c` itself.
            regex_may_follow_ = true;  // after the division
            step_code(c);
        }
        return;
    case State::double_quoted:
    case State::single_quoted:
    case State::template_literal: {
        const char quote = state_ == State::double_quoted ? '"' : state_ == State::single_quoted ? '\'' : '`';
        if (escaped_) {
            escaped_ = false;
        } else if (c == '\\') {
            escaped_ = true;
        } else if (c == quote) {
            state_ = State::code;
            regex_may_follow_ = false;
        } else if (state_ == State::template_literal) {
            // `step` never leaves `nested` (see the case below); only `after_value` moves out of
            // it.
            if (marked_ && c == '{') state_ = State::nested;
            marked_ = c == '$';
        }
        return;
    }
    case State::nested:
        return;
    case State::line_comment:
        // The comment ends without touching `regex_may_follow_`, so the code after it continues
        // from the token before the comment.
        if (c == '\n' || c == '\r') state_ = State::code;
        return;
    case State::block_comment:
        if (marked_ && c == '/') state_ = State::code;
        marked_ = c == '*';
        return;
    case State::regex:
    case State::regex_class:
        step_regex(c);
        return;
    }
}

void JsContext::step_regex(char c) {
    // The escape is checked first, so "\/" and "\]" end neither the class nor the pattern, and
    // "/[/]/" ends only at its last "/".
    if (escaped_) {
        escaped_ = false;
    } else if (c == '\\') {
        escaped_ = true;
    } else if (state_ == State::regex_class) {
        if (c == ']') state_ = State::regex;
    } else if (c == '[') {
        state_ = State::regex_class;
    } else if (c == '/') {
        state_ = State::code;
        regex_may_follow_ = false;
    }
}

void JsContext::step_code(char c) {
    if (is_identifier_byte(c)) {
        if (!word_.empty() && !is_identifier_byte(word_.back())) word_.clear();
        word_ += c;
        // Recomputed on each byte: "in" matches, but "inx" no longer does.
        regex_may_follow_ = std::find(std::begin(regex_keywords), std::end(regex_keywords), word_) != std::end(regex_keywords);
        return;
    }
    if (c == '+' || c == '-') {
        // "a++ / 2" divides, "a+ /b/" matches: a run of one sign of odd length is an operator.
        if (word_.empty() || word_.find_first_not_of(c) != std::string::npos) word_.clear();
        word_ += c;
        regex_may_follow_ = word_.size() % 2 == 1;
        return;
    }
    word_.clear();
    // Whitespace keeps `regex_may_follow_` from the token before it.
    if (ascii::is_html_space(c)) return;
    switch (c) {
    case '"': state_ = State::double_quoted; return;
    case '\'': state_ = State::single_quoted; return;
    case '`': state_ = State::template_literal, marked_ = false; return;
    case '/': state_ = State::slash; return;
    case ')':
    case ']': regex_may_follow_ = false; return;
    // Any other punctuation, "}" included, leaves an operator position, so a "/" after it starts a
    // regular expression.
    default: regex_may_follow_ = true; return;
    }
}

}  // namespace web::tmpl
