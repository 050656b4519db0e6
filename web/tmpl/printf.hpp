#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "web/base/error.hpp"
#include "web/tmpl/program.hpp"

namespace web::tmpl {

/// Compiles a printf format: text, "%%", "%v", "%d" and "%f" with the flag "0" and a
/// precision ("%0.3f"); the error text names what is not supported.
Result compile_format(std::string_view format, std::vector<FormatPiece>& pieces);

/// How many values `pieces` take.
std::size_t verb_count(const std::vector<FormatPiece>& pieces);

/// printf: `arguments` are the format, then the values for its verbs, in order; appends
/// the text to `text`.
Result call_printf(std::span<const Value* const> arguments, const Command& command, Value& result, std::string& text);

}  // namespace web::tmpl
