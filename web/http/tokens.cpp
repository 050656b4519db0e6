/*
 * Trims blanks and matches items of comma-separated header values without regard to letter case.
 */
#include "web/http/tokens.hpp"

#include "web/base/ascii.hpp"

namespace web::http {

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool list_contains(std::string_view list, std::string_view item) {
    for (;;) {
        const std::size_t comma = list.find(',');
        // `substr` with npos takes the rest of the list, so the last item is checked before the
        // loop ends; an empty list holds only an empty item.
        if (ascii::iequals(trim_blanks(list.substr(0, comma)), item)) return true;
        if (comma == std::string_view::npos) return false;
        list.remove_prefix(comma + 1);
    }
}

}  // namespace web::http
