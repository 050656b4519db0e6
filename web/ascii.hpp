#pragma once

#include <algorithm>
#include <string_view>

/// ASCII-only text helpers: HTTP compares names and options without regard to letter case,
/// whatever the locale.
namespace web::ascii {

constexpr char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return to_lower(x) == to_lower(y); });
}

}  // namespace web::ascii
