#pragma once

#include <string_view>

namespace web::http {

/// The reason phrase of a status code: "Not Found" for 404, "Unknown Status Code" for a
/// code without one.
std::string_view reason_phrase(int status);

}  // namespace web::http
