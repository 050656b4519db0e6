#include "web/request_log/duration_text.hpp"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace web {
namespace {

constexpr std::uint64_t microsecond = 1000;
constexpr std::uint64_t millisecond = 1000 * microsecond;
constexpr std::uint64_t second = 1000 * millisecond;
constexpr std::uint64_t minute = 60 * second;
constexpr std::uint64_t hour = 60 * minute;

/// The units below a second, each with the decimals that its nanoseconds give.
struct SmallUnit {
    std::uint64_t limit;  ///< durations below this use the unit
    std::uint64_t size;   ///< nanoseconds in one unit
    int decimals;
    std::string_view suffix;
};

constexpr SmallUnit small_units[] = {
    {microsecond, 1, 0, "ns"},
    {millisecond, microsecond, 3, "µs"},
    {second, millisecond, 6, "ms"},
};

void append_number(std::string& out, std::uint64_t value) {
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

/// `whole`, then the `decimals` digits of `fraction` without trailing zeros, if any remain.
void append_decimal(std::string& out, std::uint64_t whole, std::uint64_t fraction, int decimals) {
    append_number(out, whole);
    for (; decimals > 0 && fraction % 10 == 0; --decimals) fraction /= 10;
    if (decimals == 0) return;
    char digits[9];
    for (int i = decimals - 1; i >= 0; --i, fraction /= 10) digits[i] = static_cast<char>('0' + fraction % 10);
    out.append(".").append(digits, static_cast<std::size_t>(decimals));
}

}  // namespace

std::string duration_text(std::chrono::nanoseconds elapsed) {
    const std::uint64_t ns = elapsed.count() > 0 ? static_cast<std::uint64_t>(elapsed.count()) : 0;
    if (ns == 0) return "0s";
    std::string text;
    for (const SmallUnit& unit : small_units) {
        if (ns >= unit.limit) continue;
        append_decimal(text, ns / unit.size, ns % unit.size, unit.decimals);
        return text.append(unit.suffix);
    }
    // From a second on: "1h0m0s" shows the minutes beside the hours even when they are zero.
    if (ns >= hour) {
        append_number(text, ns / hour);
        text += 'h';
    }
    if (ns >= minute) {
        append_number(text, ns / minute % 60);
        text += 'm';
    }
    append_decimal(text, ns / second % 60, ns % second, 9);
    return text.append("s");
}

}  // namespace web
