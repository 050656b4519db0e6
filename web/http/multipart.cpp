/*
 * Reads a multipart form's boundary from Content-Type and checks a body's layout against it.
 * check_form moves one offset from a delimiter that starts a line, past the rest of that line,
 * over the part's header lines to an empty one, then to the next delimiter, until a delimiter
 * followed by "--" closes the form.
 */
#include "web/http/multipart.hpp"

#include <string>

#include "web/base/ascii.hpp"
#include "web/http/tokens.hpp"

namespace web::http {
namespace {

/// The next "--boundary" from `from` on that starts a line; npos when there is none.
std::size_t find_delimiter(std::string_view body, std::string_view delimiter, std::size_t from) {
    // A match that does not start a line, as inside a part's data, is skipped, and the search
    // resumes one byte further on.
    for (std::size_t at = body.find(delimiter, from); at != std::string_view::npos; at = body.find(delimiter, at + 1))
        if (at == 0 || body[at - 1] == '\n') return at;
    return std::string_view::npos;
}

/// The offset past the line end at `at` ("\r\n" or "\n"); 0 when there is none.
std::size_t past_line_end(std::string_view body, std::size_t at) {
    if (body.substr(at).starts_with('\n')) return at + 1;
    if (body.substr(at).starts_with("\r\n")) return at + 2;
    // 0 can mean "none" because the offset checked always lies past a delimiter, so a real result
    // is never 0.
    return 0;
}

}  // namespace

std::optional<std::string_view> form_boundary(const Request& request) {
    if (request.header("Content-Encoding")) return std::nullopt;
    std::string_view rest = request.header("Content-Type").value_or("");
    std::size_t semicolon = rest.find(';');
    // Only the media type before the first semicolon is compared, without regard to letter case.
    if (!ascii::iequals(trim_blanks(rest.substr(0, semicolon)), "multipart/form-data")) return std::nullopt;
    while (semicolon != std::string_view::npos) {  // "; charset=utf-8; boundary="xyz""
        rest.remove_prefix(semicolon + 1);
        semicolon = rest.find(';');
        const std::string_view parameter = trim_blanks(rest.substr(0, semicolon));
        const std::size_t equals = parameter.find('=');
        // Parameters without "=" or with another name are skipped; the first boundary parameter
        // decides.
        if (equals == std::string_view::npos || !ascii::iequals(trim_blanks(parameter.substr(0, equals)), "boundary")) continue;
        std::string_view boundary = trim_blanks(parameter.substr(equals + 1));
        // Surrounding quotes are removed only as a pair: "xyz" becomes xyz, while "xyz keeps its
        // quote.
        if (boundary.size() >= 2 && boundary.front() == '"' && boundary.back() == '"')
            boundary = boundary.substr(1, boundary.size() - 2);
        if (boundary.empty()) return std::nullopt;
        return boundary;
    }
    return std::nullopt;
}

std::optional<Failure> check_form(std::string_view body, std::string_view boundary) {
    const std::string delimiter = "--" + std::string(boundary);
    std::size_t at = find_delimiter(body, delimiter, 0);  // what stands before it is a preamble
    if (at == std::string_view::npos) return Failure::form_no_boundary;
    for (;;) {
        at += delimiter.size();
        // A delimiter followed by "--" closes the form; anything after it is not examined.
        if (body.substr(at).starts_with("--")) return std::nullopt;  // the closing delimiter
        while (at < body.size() && (body[at] == ' ' || body[at] == '\t')) ++at;
        if (at == body.size()) return Failure::form_unterminated;
        at = past_line_end(body, at);
        if (at == 0) return Failure::form_boundary_line;
        for (;;) {  // the part's header lines, up to an empty line
            const std::size_t lf = body.find('\n', at);
            if (lf == std::string_view::npos) return Failure::form_unterminated;
            std::string_view line = body.substr(at, lf - at);
            if (line.ends_with('\r')) line.remove_suffix(1);
            at = lf + 1;
            // The first empty line ends the part's headers; the part's data, up to the next
            // delimiter, is not examined.
            if (line.empty()) break;
            if (line.find(':') == std::string_view::npos) return Failure::form_part_header;
        }
        at = find_delimiter(body, delimiter, at);
        if (at == std::string_view::npos) return Failure::form_unterminated;
    }
}

}  // namespace web::http
