#include "web/tmpl/number_format.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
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

/// "00" to "99".
constexpr char digit_pairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

/// The fast path covers this many decimals: 10^19 still fits in 64 bits.
constexpr int fast_decimals = static_cast<int>(powers_of_ten.size()) - 1;
static_assert(fast_decimals == max_writer_decimals);

/// |value| × `power_of_ten` rounded to nearest, ties to even, computed exactly from the
/// double's bits; nothing when the result or |value| is too large for the fast path.
std::optional<std::uint64_t> scaled_exactly(double value, std::uint64_t power_of_ten) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto exponent = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (exponent == 0x7ff) return std::nullopt;  // infinity or NaN
    // |value| = mantissa / 2^shift exactly
    const std::uint64_t mantissa = exponent == 0 ? fraction : fraction | std::uint64_t{1} << 52;
    const int shift = exponent == 0 ? 1074 : 1075 - exponent;
    if (shift <= 0) return std::nullopt;  // an integer of 2^53 or more
    if (shift >= 128) return 0;           // below 2^117 / 2^128: rounds to 0, never a tie
    const uint128 product = uint128{mantissa} * power_of_ten;  // below 2^117
    uint128 quotient = product >> shift;
    const uint128 remainder = product & ((uint128{1} << shift) - 1);
    const uint128 half = uint128{1} << (shift - 1);
    if (remainder > half || (remainder == half && (quotient & 1) != 0)) quotient += 1;
    if (quotient >> 64 != 0) return std::nullopt;
    return static_cast<std::uint64_t>(quotient);
}

/// The same as `scaled_exactly`, from one double multiplication, when that is sure to
/// give it; nothing otherwise. The product y is off the exact one by at most y·2^-53, so
/// unless a half-integer lies that near (checked with twice the margin), both round to the
/// same integer. Adding 2^52 rounds y to an integer in the sum's low bits at once.
inline std::optional<std::uint64_t> scaled_quickly(double value, double power_of_ten) {
    constexpr double two_52 = 0x1p52;
    const double y = std::fabs(value) * power_of_ten;
    if (!(y < 0x1p51)) return std::nullopt;  // NaN too
    const double sum = y + two_52;
    const double distance_to_half = 0.5 - std::fabs(y - (sum - two_52));  // exact: close operands
    if (!(distance_to_half > y * 0x1p-52)) return std::nullopt;
    return std::bit_cast<std::uint64_t>(sum) - std::bit_cast<std::uint64_t>(two_52);
}

/// Writes `value` with more decimals than the fast path covers, or too large or not finite
/// for it; to_chars is exact too.
char* write_fixed_rarely(char* p, double value, int decimals) {
    return std::to_chars(p, p + fixed_room(decimals), value, std::chars_format::fixed, decimals).ptr;
}

/// Writes the last Count digits of `number`, two at a time from the right.
template <int Count>
void write_digits(char* p, std::uint64_t number) {
    int i = Count;
    for (; i >= 2; i -= 2) {
        std::memcpy(p + i - 2, digit_pairs + 2 * (number % 100), 2);
        number /= 100;
    }
    if (i == 1) p[0] = static_cast<char>('0' + number % 10);
}

/// Writes `value` with Decimals digits after the point; one instance per count keeps the
/// divisions by powers of ten cheap.
template <int Decimals>
char* write_fixed(char* p, double value) {
    constexpr std::uint64_t unit = powers_of_ten[Decimals];
    auto scaled = scaled_quickly(value, static_cast<double>(unit));  // exact: unit is at most 10^19
    if (!scaled) scaled = scaled_exactly(value, unit);  // near a tie, or out of its range
    if (!scaled) return write_fixed_rarely(p, value, Decimals);
    if (std::signbit(value)) *p++ = '-';
    if constexpr (Decimals >= 1 && Decimals <= 3) {
        if (*scaled < 10 * unit) {  // one digit before the point: "0.841" from 841
            char digits[4];         // the scaled number in four digits, "0841"
            const std::uint64_t high = *scaled / 100;
            std::memcpy(digits, digit_pairs + 2 * high, 2);
            std::memcpy(digits + 2, digit_pairs + 2 * (*scaled - 100 * high), 2);
            const char* d = digits + 3 - Decimals;
            p[0] = d[0];
            p[1] = '.';
            std::memcpy(p + 2, d + 1, Decimals);
            return p + 2 + Decimals;
        }
    }
    const std::uint64_t whole = *scaled / unit;
    if (whole < 10) *p++ = static_cast<char>('0' + whole);
    else p = std::to_chars(p, p + 20, whole).ptr;
    if constexpr (Decimals > 0) {
        *p++ = '.';
        write_digits<Decimals>(p, *scaled % unit);
        p += Decimals;
    }
    return p;
}

constexpr auto fixed_writers = []<int... D>(std::integer_sequence<int, D...>) {
    return std::array<FixedWriter, sizeof...(D)>{&write_fixed<D>...};
}(std::make_integer_sequence<int, fast_decimals + 1>{});

}  // namespace

FixedWriter fixed_writer(int decimals) {
    return decimals <= fast_decimals ? fixed_writers[static_cast<std::size_t>(decimals)] : nullptr;
}

char* write_fixed(char* p, double value, int decimals) {
    const FixedWriter writer = fixed_writer(decimals);
    return writer != nullptr ? writer(p, value) : write_fixed_rarely(p, value, decimals);
}

void append_fixed(std::string& out, double value, int decimals) {
    char text[fixed_room(max_decimals)];
    out.append(text, write_fixed(text, value, decimals));
}

char* write_shortest(char* p, double value) {
    if (value == 0) {
        *p = '0';
        return p + 1;
    }
    // The shortest digits in scientific form ("-1.2345e-07"), then laid out by magnitude.
    // At most 16 digits follow the first: they move as one block of 16 bytes, which may
    // carry bytes past them that later bytes overwrite or that lie past the end returned.
    char scientific[64] = {};  // copied in blocks, so every byte is set
    const char* const end = std::to_chars(scientific, scientific + 32, value, std::chars_format::scientific).ptr;
    if (!std::isfinite(value)) return std::copy<const char*>(scientific, end, p);  // "inf", "-inf", "nan"
    const char* s = scientific;
    if (*s == '-') *p++ = *s++;
    const char first = *s;
    const char* const rest = s[1] == '.' ? s + 2 : s + 1;
    const char* e = rest;
    while (*e != 'e') ++e;
    const auto more = static_cast<std::size_t>(e - rest);
    const bool negative_exponent = e[1] == '-';
    std::size_t exponent = 0;
    for (const char* d = e + 2; d != end; ++d) exponent = exponent * 10 + static_cast<std::size_t>(*d - '0');

    const double magnitude = std::fabs(value);
    if (magnitude < 1e-6 || magnitude >= 1e21) {  // "1.5e-7", "1e+21"
        *p++ = first;
        if (more > 0) *p++ = '.';
        std::memcpy(p, rest, 16);
        p += more;
        *p++ = 'e';
        *p++ = negative_exponent ? '-' : '+';
        return std::to_chars(p, p + 3, exponent).ptr;
    }
    if (negative_exponent) {  // "0.00123": at most five zeros after the point
        *p++ = '0';
        *p++ = '.';
        p = std::fill_n(p, exponent - 1, '0');
        *p++ = first;
        std::memcpy(p, rest, 16);
        return p + more;
    }
    *p++ = first;
    std::memcpy(p, rest, 16);
    if (more <= exponent) return std::fill_n(p + more, exponent - more, '0');  // "1200"
    p[exponent] = '.';  // "12.5"
    std::memcpy(p + exponent + 1, rest + exponent, 16);
    return p + more + 1;
}

void append_shortest(std::string& out, double value) {
    char text[shortest_room];
    out.append(text, write_shortest(text, value));
}

char* write_integer(char* p, std::int64_t value) { return std::to_chars(p, p + integer_room, value).ptr; }

void append_integer(std::string& out, std::int64_t value) {
    char text[integer_room];
    out.append(text, write_integer(text, value));
}

}  // namespace web::tmpl
