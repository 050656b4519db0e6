#include "web/tmpl/number_format.hpp"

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

/// "0.0" to "9.9" for 0 to 99: a digit, the point and a digit, the first in the lowest byte.
constexpr auto digit_point_digit = [] {
    std::array<std::uint32_t, 100> texts{};
    for (std::uint32_t n = 0; n < texts.size(); ++n) texts[n] = ('0' + n / 10) | '.' << 8 | ('0' + n % 10) << 16;
    return texts;
}();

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

/// Writes `scaled`, |value| × 10^Decimals rounded, with the sign of `value` and a point
/// before its last Decimals digits.
template <int Decimals>
[[gnu::noinline]] char* write_scaled(char* p, double value, std::uint64_t scaled) {
    constexpr std::uint64_t unit = powers_of_ten[Decimals];
    if (std::signbit(value)) *p++ = '-';
    const std::uint64_t whole = scaled / unit;
    if (whole < 10) *p++ = static_cast<char>('0' + whole);
    else p = std::to_chars(p, p + 20, whole).ptr;
    if constexpr (Decimals > 0) {
        *p++ = '.';
        write_digits<Decimals>(p, scaled % unit);
        p += Decimals;
    }
    return p;
}

/// Writes `value` with Decimals digits after the point when one double multiplication
/// cannot tell: near a tie, or out of its range.
template <int Decimals>
[[gnu::noinline]] char* write_fixed_slowly(char* p, double value) {
    const std::optional<std::uint64_t> scaled = scaled_exactly(value, powers_of_ten[Decimals]);
    return scaled ? write_scaled<Decimals>(p, value, *scaled) : write_fixed_rarely(p, value, Decimals);
}

/// Writes `value` with Decimals digits after the point; one instance per count keeps the
/// divisions by powers of ten cheap. The common case, a digit before the point and a few
/// after it ("0.841"), runs straight through, with no call and no branch taken: the other
/// cases are calls at the end.
template <int Decimals>
char* write_fixed(char* p, double value) {
    constexpr std::uint64_t unit = powers_of_ten[Decimals];
    if constexpr (Decimals >= 1 && Decimals <= 3) {
        // y, the product rounded to a double, rounds to the same integer as the exact
        // product unless it is a half-integer itself: below 2^52 half-integers are doubles,
        // and rounding to a double keeps the order of numbers. Below 10 units less a half,
        // y rounds to one digit before the point. Adding 2^52 rounds y as `scaled_quickly` does.
        constexpr double two_52 = 0x1p52;
        constexpr double below_ten = 10.0 * unit - 0.5;
        const double y = std::fabs(value) * static_cast<double>(unit);
        const double sum = y + two_52;
        if (y < below_ten && std::fabs(sum - two_52 - y) < 0.5) [[likely]] {
            // The rounded y is in the sum's low bits: "0.841" from 841 as "0.8" from 8, then "41".
            const auto scaled = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(sum));
            constexpr std::uint32_t rest_unit = powers_of_ten[Decimals - 1];
            std::uint64_t text = digit_point_digit[scaled / rest_unit];
            if constexpr (Decimals == 2) {
                text |= std::uint64_t{'0' + scaled % rest_unit} << 24;
            } else if constexpr (Decimals == 3) {
                std::uint16_t pair;
                std::memcpy(&pair, digit_pairs + 2 * std::size_t{scaled % rest_unit}, 2);
                text |= std::uint64_t{pair} << 24;
            }
            *p = '-';
            p += std::signbit(value);
            std::memcpy(p, &text, sizeof text);  // one move, past the end: the room is there
            return p + 2 + Decimals;
        }
    }
    const auto scaled = scaled_quickly(value, static_cast<double>(unit));  // exact: unit is at most 10^19
    return scaled ? write_scaled<Decimals>(p, value, *scaled) : write_fixed_slowly<Decimals>(p, value);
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

char* write_integer(char* p, std::int64_t value) {
    if (static_cast<std::uint64_t>(value) < 100) [[likely]] {  // small, as a row's index: a pair of the table
        const bool one_digit = value < 10;
        std::memcpy(p, digit_pairs + 2 * value + one_digit, 2);  // "7" from "07", and the byte after it
        return p + 2 - one_digit;
    }
    return std::to_chars(p, p + integer_room, value).ptr;
}

void append_integer(std::string& out, std::int64_t value) {
    char text[integer_room];
    out.append(text, write_integer(text, value));
}

}  // namespace web::tmpl
