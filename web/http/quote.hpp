#pragma once

#include <string>
#include <string_view>

namespace web::http {

/// `bytes` as one double-quoted string: printable UTF-8 as it is, `"` and `\` escaped,
/// \a \b \f \n \r \t \v, other control bytes and invalid UTF-8 as \xff, other
/// non-printable characters as \u00a0 or \U000e0001.
std::string quote(std::string_view bytes);

/// Like `quote`, but over 400 bytes only the first and last 200, quoted apart and joined
/// by "...": "GET /aaa"..."aaa\r\n".
std::string quote_buffer(std::string_view bytes);

}  // namespace web::http
