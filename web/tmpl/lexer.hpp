#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "web/base/error.hpp"

namespace web::tmpl {

/// The kinds of word inside an action.
enum class TokenKind : std::uint8_t {
    field,       ///< ".sindata": a key of the binding
    variable,    ///< "$idx"
    text,        ///< "\"%0.1f\"", quotes and escapes included
    number,      ///< "0", "-12"
    identifier,  ///< "range", "end", "index"
    pipe,        ///< "|"
    comma,       ///< ","
    declare,     ///< ":="
};

/// One word of an action; `text` is a view into the template's source.
struct Token {
    TokenKind kind;
    std::string_view text;
};

/// A run of literal text, or an action between "{{" and "}}" with its words.
struct Piece {
    bool is_action = false;
    std::string_view text;  ///< the literal text; for an action, all of it with the delimiters
    int line = 1;           ///< where it starts, from 1
    std::vector<Token> tokens;
};

/// The error "template: NAME:LINE: MESSAGE".
Error template_error(std::string_view name, int line, std::string_view message);

/// Splits the source of template `name` into literal text and actions.
Result lex(std::string_view name, std::string_view source, std::vector<Piece>& pieces);

}  // namespace web::tmpl
