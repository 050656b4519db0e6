/*
 * Fills in a Response. A header is set by replacing the value of an earlier one whose name matches
 * without regard to case, or else appended. The body is either a copy in the response's own string
 * or a view of bytes that outlive it, and a flag records which. `clear` readies the response for
 * reuse.
 */
#include "web/http/response.hpp"

#include <algorithm>

#include "web/base/ascii.hpp"

namespace web::http {

void Response::set_header(std::string_view name, std::string_view value) {
    auto same = [&](const HeaderField& field) { return ascii::iequals(field.name, name); };
    if (auto it = std::find_if(headers.begin(), headers.end(), same); it != headers.end()) {
        it->value = value;
        return;
    }
    headers.push_back({std::string(name), std::string(value)});
}

void Response::set_body(std::string_view bytes) {
    owned_.assign(bytes);
    // `body_` has to view `owned_` again after the assign, because assigning may move the string's
    // storage.
    body_ = owned_;
    constant_ = false;
}

void Response::set_constant_body(std::string_view bytes) {
    owned_.clear();
    body_ = bytes;
    constant_ = true;
}

void Response::clear() {
    status = 200;
    content_type.clear();
    headers.clear();
    owned_.clear();
    body_ = {};
    constant_ = false;
}

void write_error_answer(Response& response, const Error& error) {
    // An error whose status is 0 is answered as 500.
    response.status = error.status != 0 ? error.status : 500;
    response.content_type = "text/plain; charset=utf-8";
    response.set_body(error.text);
}

}  // namespace web::http
