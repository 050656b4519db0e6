#pragma once

#include <optional>
#include <string_view>

#include "web/http/failure.hpp"
#include "web/http/request.hpp"

namespace web::http {

/// The boundary of a request whose body is read as a multipart form: Content-Type
/// multipart/form-data with a boundary parameter, and no Content-Encoding.
std::optional<std::string_view> form_boundary(const Request& request);

/// Checks that `body` is a well-formed multipart form with that boundary; how it is
/// malformed otherwise. The parts themselves are not kept: no handler reads them.
std::optional<Failure> check_form(std::string_view body, std::string_view boundary);

}  // namespace web::http
