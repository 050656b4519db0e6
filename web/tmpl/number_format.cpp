#include "web/tmpl/number_format.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

namespace web::tmpl {
namespace {

__extension__ using uint128 = unsigned __int128;

constexpr std::array<std::uint64_t, 20> powers_of_ten = [] {
    std::array<std::uint64_t, 20> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
}();

/// The fast path covers this many decimals: 10^19 still fits in 64 bits.
constexpr int fast_decimals = static_cast<int>(powers_of_ten.size()) - 1;

/// |value| × 10^decimals rounded to nearest, ties to even, computed exactly from the
/// double's bits; nothing when the result or |value| is too large for the fast path.
std::optional<std::uint64_t> scaled_magnitude(double value, int decimals) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto exponent = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (exponent == 0x7ff) return std::nullopt;  // infinity or NaN
    // |value| = mantissa / 2^shift exactly
    const std::uint64_t mantissa = exponent == 0 ? fraction : fraction | std::uint64_t{1} << 52;
    const int shift = exponent == 0 ? 1074 : 1075 - exponent;
    if (shift <= 0) return std::nullopt;  // an integer of 2^53 or more
    const uint128 product = uint128{mantissa} * powers_of_ten[decimals];  // below 2^117
    if (shift >= 128) return 0;  // below 2^117 / 2^128: rounds to 0, never a tie
    uint128 quotient = product >> shift;
    const uint128 remainder = product & ((uint128{1} << shift) - 1);
    const uint128 half = uint128{1} << (shift - 1);
    if (remainder > half || (remainder == half && (quotient & 1) != 0)) quotient += 1;
    if (quotient >> 64 != 0) return std::nullopt;
    return static_cast<std::uint64_t>(quotient);
}

/// Writes `scaled` / 10^Decimals with its Decimals digits after the point; a constant
/// divisor per instance keeps the divisions cheap.
template <int Decimals>
char* write_scaled(char* p, std::uint64_t scaled) {
    constexpr std::uint64_t unit = powers_of_ten[Decimals];
    p = std::to_chars(p, p + 20, scaled / unit).ptr;
    if constexpr (Decimals > 0) {
        std::uint64_t fraction = scaled % unit;
        *p++ = '.';
        for (int i = Decimals - 1; i >= 0; --i) {
            p[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        p += Decimals;
    }
    return p;
}

using ScaledWriter = char* (*)(char*, std::uint64_t);

constexpr auto scaled_writers = []<int... D>(std::integer_sequence<int, D...>) {
    return std::array<ScaledWriter, sizeof...(D)>{&write_scaled<D>...};
}(std::make_integer_sequence<int, fast_decimals + 1>{});

}  // namespace

void append_fixed(std::string& out, double value, int decimals) {
    if (decimals <= fast_decimals) {
        if (const auto scaled = scaled_magnitude(value, decimals)) {
            char text[48];  // sign, 20 digits, point, 19 decimals
            char* p = text;
            if (std::signbit(value)) *p++ = '-';
            p = scaled_writers[decimals](p, *scaled);
            out.append(text, p);
            return;
        }
    }
    // Rare: huge values, infinities and NaN, or many decimals. to_chars is exact too.
    const std::size_t start = out.size();
    out.resize(start + 1 + 309 + 1 + static_cast<std::size_t>(decimals));
    const auto result = std::to_chars(out.data() + start, out.data() + out.size(), value,
                                      std::chars_format::fixed, decimals);
    out.resize(static_cast<std::size_t>(result.ptr - out.data()));
}

void append_shortest(std::string& out, double value) {
    if (value == 0) {
        out += '0';
        return;
    }
    // The shortest digits in scientific form ("-1.2345e-07"), then laid out by magnitude.
    char buffer[32];
    const char* const text = buffer;
    const char* const end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    if (!std::isfinite(value)) {
        out.append(text, end);  // "inf", "-inf", "nan"
        return;
    }
    const double magnitude = std::fabs(value);
    if (magnitude < 1e-6 || magnitude >= 1e21) {
        const char* e = std::find(text, end, 'e');
        out.append(text, e + 2);  // up to the exponent's sign
        const char* digits = e + 2;
        while (digits + 1 < end && *digits == '0') ++digits;  // "e-07" is "e-7"
        out.append(digits, end);
        return;
    }
    const char* p = text;
    if (*p == '-') out += *p++;
    const char* e = std::find(p, end, 'e');
    char digits[20];
    std::size_t count = 0;
    for (const char* d = p; d != e; ++d)
        if (*d != '.') digits[count++] = *d;
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+'), end, exponent);
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out.append(digits, count);
        return;
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (count <= whole) {
        out.append(digits, count);
        out.append(whole - count, '0');
    } else {
        out.append(digits, whole);
        out += '.';
        out.append(digits + whole, count - whole);
    }
}

void append_integer(std::string& out, std::int64_t value) {
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace web::tmpl
