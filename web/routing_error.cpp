#include "web/routing_error.hpp"

#include <algorithm>
#include <string>

namespace web {
namespace {

/// The five HTML special characters and their references, as the 404 text writes them
/// (the template engine's escaper of HTML text also writes "+" and NUL).
struct Escape {
    char character;
    std::string_view text;
};

constexpr Escape html_escapes[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'\'', "&#39;"}, {'"', "&#34;"},
};

void append_html_specials_escaped(std::string& out, std::string_view text) {
    for (char c : text) {
        const auto escape = std::find_if(std::begin(html_escapes), std::end(html_escapes),
                                         [c](const Escape& e) { return e.character == c; });
        if (escape != std::end(html_escapes))
            out += escape->text;
        else
            out += c;
    }
}

}  // namespace

Error invalid_method_error() { return {"Invalid http method", 400}; }

Error not_found_error(std::string_view method, std::string_view request_path) {
    std::string text = "Cannot ";
    text.append(method).append(" ");
    append_html_specials_escaped(text, request_path);
    return {std::move(text), 404};
}

Error method_not_allowed_error() { return {"Method Not Allowed", 405}; }

}  // namespace web
