/*
 * Splits a template's source into literal text and "{{ }}" actions. `lex` finds each "{{" and
 * pushes the text before it, then calls `lex_action` to read the words up to "}}". Each token is a
 * view into `source`, so the source must outlive the pieces. Lines are counted by the newlines in
 * each piece, so every piece knows the line it starts on. On failure the error is returned, and
 * `pieces` keeps the ones pushed before the action that failed.
 */
#include "web/tmpl/lexer.hpp"

#include <algorithm>

namespace web::tmpl {
namespace {

constexpr std::string_view open_delimiter = "{{";
constexpr std::string_view close_delimiter = "}}";

/// The spaces between the words of an action: " ", "\t", "\n" and "\r" (not HTML's form feed).
bool is_action_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Only ASCII letters, digits and "_": "-" or "." ends a name.
bool is_word_byte(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

int lines_in(std::string_view text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

/// Lexes the action that starts at `source[start]` ("{{"); on success `end` is the index
/// after its "}}".
Result lex_action(std::string_view name, std::string_view source, std::size_t start, Piece& piece, std::size_t& end) {
    std::size_t i = start + open_delimiter.size();
    // The error's line is the action's line plus the newlines up to `i`, so it points at the byte
    // that failed.
    auto fail = [&](std::string_view message) {
        return template_error(name, piece.line + lines_in(source.substr(start, i - start)), message);
    };
    auto word_end = [&](std::size_t from) {
        while (from < source.size() && is_word_byte(source[from])) ++from;
        return from;
    };
    for (;;) {
        while (i < source.size() && is_action_space(source[i])) ++i;
        if (i >= source.size()) {
            // Moved back so that an unclosed action is reported on the line of its "{{".
            i = start;
            return fail("unclosed action");
        }
        if (source.substr(i, close_delimiter.size()) == close_delimiter) {
            end = i + close_delimiter.size();
            return std::nullopt;
        }
        const char c = source[i];
        TokenKind kind;
        std::size_t next = i + 1;
        if (c == '|') {
            kind = TokenKind::pipe;
        } else if (c == ',') {
            kind = TokenKind::comma;
        } else if (source.substr(i, 2) == ":=") {
            kind = TokenKind::declare, next = i + 2;
        } else if (c == '.' || c == '$') {
            kind = c == '.' ? TokenKind::field : TokenKind::variable;
            next = word_end(i + 1);
            // So "{{ . }}" and "{{ $ }}" fail: a name must follow.
            if (next == i + 1) return fail(std::string("a name must follow \"") + c + "\"");
        } else if (c == '"') {
            kind = TokenKind::text;
            while (next < source.size() && source[next] != '"' && source[next] != '\n')
                next += source[next] == '\\' && next + 1 < source.size() ? 2 : 1;
            if (next >= source.size() || source[next] != '"') return fail("unterminated quoted text");
            next += 1;
        } else if (is_digit(c) || ((c == '-' || c == '+') && i + 1 < source.size() && is_digit(source[i + 1]))) {
            kind = TokenKind::number;
            next = word_end(i + 1);
            // `word_end` also takes letters, so "12ab" is read whole and reported as "bad number
            // 12ab".
            if (!std::all_of(source.begin() + static_cast<std::ptrdiff_t>(i + 1), source.begin() + static_cast<std::ptrdiff_t>(next), is_digit))
                return fail("bad number " + std::string(source.substr(i, next - i)));
        } else if (is_word_byte(c)) {
            kind = TokenKind::identifier;
            next = word_end(i);
        } else {
            return fail(std::string("unexpected \"") + c + "\" in action");
        }
        piece.tokens.push_back({kind, source.substr(i, next - i)});
        i = next;
    }
}

}  // namespace

Error template_error(std::string_view name, int line, std::string_view message) {
    // For example "template: page:3: unclosed action".
    return {"template: " + std::string(name) + ":" + std::to_string(line) + ": " + std::string(message)};
}

Result lex(std::string_view name, std::string_view source, std::vector<Piece>& pieces) {
    int line = 1;
    for (std::size_t i = 0; i < source.size();) {
        // A missing "{{" becomes the end of the source, so the rest is one text piece.
        const std::size_t open = std::min(source.find(open_delimiter, i), source.size());
        if (open > i) {
            Piece& text = pieces.emplace_back();
            text.text = source.substr(i, open - i);
            text.line = line;
            line += lines_in(text.text);
        }
        if (open == source.size()) break;
        Piece action;
        action.is_action = true;
        action.line = line;
        std::size_t end = 0;
        if (Result failed = lex_action(name, source, open, action, end)) return failed;
        // All of the action, with its delimiters, used for counting its lines.
        action.text = source.substr(open, end - open);
        line += lines_in(action.text);
        pieces.push_back(std::move(action));
        i = end;
    }
    return std::nullopt;
}

}  // namespace web::tmpl
