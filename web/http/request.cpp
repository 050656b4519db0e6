/*
 * Finds a header by a linear scan in arrival order, so a repeated name yields its first value.
 */
#include "web/http/request.hpp"

#include "web/base/ascii.hpp"

namespace web::http {

std::optional<std::string_view> Request::header(std::string_view name) const {
    for (const Header& h : headers)
        if (ascii::iequals(h.name, name)) return h.value;
    return std::nullopt;
}

}  // namespace web::http
