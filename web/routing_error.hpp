#pragma once

#include <string_view>

#include "web/base/error.hpp"

namespace web {

/// The answer to a method outside the known ones; it goes out without a content type.
Error invalid_method_error();

/// The error when no handler is left for a request: "Cannot GET /a&lt;b&gt;", the path as
/// sent with '&', '<', '>', '\'' and '"' escaped for HTML.
Error not_found_error(std::string_view method, std::string_view request_path);

/// The error when the path is served for other methods only; the caller sets `Allow`.
Error method_not_allowed_error();

}  // namespace web
