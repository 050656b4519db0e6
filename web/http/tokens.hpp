#pragma once

#include <string_view>

namespace web::http {

/// `text` without the spaces and tabs around it.
std::string_view trim_blanks(std::string_view text);

/// Whether the comma-separated `list` holds `item`, compared without regard to letter
/// case: "Upgrade, Close" holds "close".
bool list_contains(std::string_view list, std::string_view item);

}  // namespace web::http
