#include "web/tmpl/number_format.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <optional>
#include <utility>

#include "web/tmpl/shortest.hpp"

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

/// The count of decimal digits of `number`, which is not 0: 16 or 17 for the scaled
/// significand of a normal double.
int digit_count(std::uint64_t number) {
    if (number >= powers_of_ten[15]) return 16 + (number >= powers_of_ten[16]);
    const int guess = std::bit_width(number) * 1233 >> 12;  // the count, or one less
    return guess + (number >= powers_of_ten[static_cast<std::size_t>(guess)]);
}

/// The last sixteen decimal digits of `number`, whose first digit is `first`, as ASCII, the
/// first in the lowest byte. Four groups of four digits go into the lanes of one SSE2
/// register, where each splits into two pairs and each pair into two digits, all lanes at
/// once. Each group comes straight from `number`, not one from another: a chain of
/// divisions would hold up the next number.
__m128i ascii_digits(std::uint64_t number, std::uint64_t first) {
    // first_n: the first n of the seventeen digits
    const std::uint64_t first_5 = number / powers_of_ten[12];
    const std::uint64_t first_9 = number / powers_of_ten[8];
    const std::uint64_t first_13 = number / powers_of_ten[4];
    const __m128i groups =
        _mm_set_epi64x(static_cast<long long>((number - first_13 * 10000) << 32 | (first_13 - first_9 * 10000)),
                       static_cast<long long>((first_9 - first_5 * 10000) << 32 | (first_5 - first * 10000)));
    // y / 100 as y × 5243 / 2^19, exact below 10^4; the quotient in the lower 16 bits of a
    // 32-bit lane, the remainder in the upper.
    const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(groups, _mm_set1_epi32(5243)), 3);
    const __m128i pairs = _mm_or_si128(
        hundreds, _mm_slli_epi32(_mm_sub_epi16(groups, _mm_mullo_epi16(hundreds, _mm_set1_epi32(100))), 16));
    // z / 10 as z × 6554 / 2^16, exact below 100; the tens digit in the lower byte.
    const __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6554));
    const __m128i digits = _mm_or_si128(tens, _mm_slli_epi16(_mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10))), 8));
    return _mm_add_epi8(digits, _mm_set1_epi8('0'));
}

/// The count of the digits up to the last that is not '0', in what `ascii_digits` returns.
int significant_digits(__m128i text) {
    const auto not_zero = static_cast<unsigned>(~_mm_movemask_epi8(_mm_cmpeq_epi8(text, _mm_set1_epi8('0'))) & 0xffff);
    return static_cast<int>(std::bit_width(not_zero));
}

/// `text` as one number, the first byte the lowest.
uint128 as_number(__m128i text) {
    const auto first_half = static_cast<std::uint64_t>(_mm_cvtsi128_si64(text));
    const auto second_half = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(text, text)));
    return uint128{second_half} << 64 | first_half;
}

/// Writes a decimal exponent, up to 324, without leading zeros.
char* write_exponent(char* p, unsigned exponent) {
    if (exponent >= 100) {
        *p++ = static_cast<char>('0' + exponent / 100);
        exponent %= 100;
    } else if (exponent < 10) {
        *p = static_cast<char>('0' + exponent);
        return p + 1;
    }
    std::memcpy(p, digit_pairs + 2 * exponent, 2);
    return p + 2;
}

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

char* write_shortest(char* p, double value) {
    if (value == 0) {
        *p = '0';
        return p + 1;
    }
    if (std::signbit(value)) *p++ = '-';
    const double magnitude = std::fabs(value);
    if (!std::isfinite(magnitude)) {
        std::memcpy(p, std::isnan(magnitude) ? "nan" : "inf", 3);
        return p + 3;
    }
    const Decimal decimal = shortest_decimal(magnitude);

    // Seventeen digits: the first, then sixteen that end in zeros ("1.25" as 1, 2500000000000000),
    // written as one block of 16 bytes, which may carry bytes past the end returned.
    const int count = digit_count(decimal.significand);
    const std::uint64_t digits = decimal.significand * powers_of_ten[static_cast<std::size_t>(17 - count)];
    const int exponent = decimal.exponent + count - 1;  // of the first digit
    const std::uint64_t first = digits / powers_of_ten[16];
    const __m128i text = ascii_digits(digits, first);
    const int more = significant_digits(text);  // digits after the first, up to the last that is not 0

    if (exponent < -6 || exponent > 20) {  // "1.5e-7", "1e+21"
        p[0] = static_cast<char>('0' + first);
        p[1] = '.';
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2), text);
        p += more == 0 ? 1 : 2 + more;
        *p++ = 'e';
        *p++ = exponent < 0 ? '-' : '+';
        return write_exponent(p, static_cast<unsigned>(exponent < 0 ? -exponent : exponent));
    }
    if (exponent < 0) {  // "0.00123": at most five zeros after the point
        std::memcpy(p, "0.000000", 8);
        p[1 - exponent] = static_cast<char>('0' + first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2 - exponent), text);
        return p + 2 - exponent + more;
    }
    p[0] = static_cast<char>('0' + first);
    if (exponent == 0) {  // "1.25": the digits after the point as they are, no shift
        p[1] = '.';
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2), text);
        return more == 0 ? p + 1 : p + 2 + more;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 1), text);
    if (more <= exponent) {  // "1200"; zeros past the seventeenth digit for "1e20"
        std::memcpy(p + 17, "00000000", 8);
        return p + 1 + exponent;
    }
    const uint128 fraction = as_number(text) >> (8 * exponent);  // "12.5": the digits after the point move on by one
    std::memcpy(p + 2 + exponent, &fraction, 16);
    p[1 + exponent] = '.';
    return p + 2 + more;
}

void append_shortest(std::string& out, double value) {
    char text[shortest_room];
    out.append(text, write_shortest(text, value));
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
