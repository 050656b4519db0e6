#pragma once

#include <algorithm>
#include <string_view>

/// ASCII-only text helpers, whatever the locale: HTTP compares names and options without
/// regard to letter case, HTML has its own white space, and time stamps have fields of two
/// digits.
namespace web::ascii {

constexpr char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return to_lower(x) == to_lower(y); });
}

/// HTML's white space: " ", "\t", "\n", "\f" and "\r".
constexpr bool is_html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

/// Writes the last two decimal digits of `value`, which is not negative: 7 as "07".
constexpr void put_two_digits(char* out, int value) {
    out[0] = static_cast<char>('0' + value / 10 % 10);
    out[1] = static_cast<char>('0' + value % 10);
}

}  // namespace web::ascii
