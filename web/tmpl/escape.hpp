#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "web/base/error.hpp"
#include "web/tmpl/output.hpp"
#include "web/tmpl/value.hpp"

namespace web::tmpl {

/// How an action's value is written, decided by where the action stands.
enum class Escaper : std::uint8_t {
    html,    ///< HTML text: the text form, with the special characters as references
    script,  ///< JavaScript code inside a script element: the value as JSON
};

/// Appends `text` as an action in HTML text prints it: NUL as U+FFFD and `"`, `&`, `'`,
/// `+`, `<`, `>` as character references ("&#34;", "&amp;", "&#39;", "&#43;", "&lt;",
/// "&gt;"). (The router's 404 text escapes only the five HTML special characters.)
void append_html_text_escaped(std::string& out, std::string_view text);

/// Appends `text` as a JSON string that cannot end a script element or a JavaScript line:
/// `"` and `\` escaped, control characters, '<', '>', '&', U+2028 and U+2029 as "\uXXXX",
/// bytes that are not UTF-8 as "\ufffd".
void append_json_string(std::string& out, std::string_view text);

/// Writes `value` as `escaper` wants it.
Result print(Output& out, const Value& value, Escaper escaper);

}  // namespace web::tmpl
