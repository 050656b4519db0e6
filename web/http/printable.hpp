#pragma once

namespace web::http {

/// Whether quoting leaves this character as it is: a letter, mark, number, punctuation,
/// symbol or the ASCII space.
bool is_printable(char32_t c);

}  // namespace web::http
