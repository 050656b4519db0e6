#include "web/tmpl/number_format.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

#include "web/tmpl/powers_of_ten.hpp"

// The Schubfach way: scale the double and the bounds of the interval that reads back as it
// by a power of ten that leaves the interval between 1 and 10 wide. Then a multiple of ten
// inside it is the one decimal with a digit less; else one of the two integers around the
// scaled double is inside, and of those the nearer. A quick way decides the common double
// from one product and writes it without a branch on its digits; the exact way and the
// general layout take the rest.

namespace web::tmpl {
namespace {

/// x × g / 2^128 rounded to odd: its integer part, made odd unless it is exact. For the x
/// that doubles give (below 2^61), the continued fractions of the scales show that an exact
/// product that is no integer stays more than 2^-66 from the integers, while g's excess adds
/// at most x / 2^128: the product is exact when at most x lies below its point.
std::uint64_t scaled_to_odd(uint128 g, std::uint64_t x) {
    const uint128 low = uint128{static_cast<std::uint64_t>(g)} * x;
    const uint128 high = uint128{static_cast<std::uint64_t>(g >> 64)} * x + (low >> 64);
    const bool exact = static_cast<std::uint64_t>(high) == 0 && static_cast<std::uint64_t>(low) <= x;
    return static_cast<std::uint64_t>(high >> 64) | std::uint64_t{!exact};
}

/// A positive finite double: value = significand × 2^exponent.
struct Binary {
    std::uint64_t significand;
    int exponent;
};

/// The significand and exponent of `value`, positive and finite.
Binary binary(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biased_exponent = static_cast<int>(bits >> 52);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased_exponent == 0) return {fraction, min_binary_exponent};
    return {fraction | std::uint64_t{1} << 52, biased_exponent - 1075};
}

/// The lower neighbour of a power of two is nearer, unless both are subnormal.
bool nearer_below(Binary b) { return b.significand == std::uint64_t{1} << 52 && b.exponent > min_binary_exponent; }

/// The scale of a double: 10^-k brings its interval between 1 and 10 wide.
struct Scale {
    int k;
    uint128 g;  ///< 10^-k as in `powers_of_ten`
    int shift;  ///< as `scale_shift` gives it
};

Scale scale(Binary b, int k) {
    return {k, powers_of_ten[static_cast<std::size_t>(k + max_power)], static_cast<int>(scale_shift(b.exponent, k))};
}

/// A decimal number of seventeen digits, significand × 10^exponent: 10^16 <= significand < 10^17.
struct Decimal {
    std::uint64_t significand;
    int exponent;
};

/// `significand` × 10^exponent written with seventeen digits.
Decimal with_seventeen_digits(std::uint64_t significand, int exponent) {
    for (; significand < 10'000'000'000'000'000; significand *= 10) --exponent;
    return {significand, exponent};
}

/// Of the decimals with a digit less than the integers (multiples of ten), and of the two
/// integers around the scaled double, the one the shortest is: `inside` tells which lie in
/// the interval that reads back as the double, `nearer_to_below` which integer is nearer.
template <typename Inside, typename NearerToBelow>
std::uint64_t choose(std::uint64_t below, Inside inside, NearerToBelow nearer_to_below) {
    const std::uint64_t ten_below = below / 10 * 10;
    if (inside(ten_below)) return ten_below;
    if (inside(ten_below + 10)) return ten_below + 10;
    const std::uint64_t above = below + 1;
    const bool below_inside = inside(below);
    if (below_inside != inside(above)) return below_inside ? below : above;
    return nearer_to_below() ? below : above;
}

/// The exact way, for any double.
[[gnu::noinline]] Decimal shortest_exactly(Binary b) {
    // The interval's bounds lie halfway to the neighbours, in quarters of 2^exponent.
    const bool nearer = nearer_below(b);
    const std::uint64_t centre = b.significand << 2;
    const std::uint64_t lower = centre - (nearer ? 1 : 2);
    const std::uint64_t upper = centre + 2;
    const int k = nearer ? floor_log10_three_quarters_pow2(b.exponent) : static_cast<int>(floor_log10_pow2(b.exponent));
    const Scale sc = scale(b, k);

    // Scaled with two bits after the point, rounded to odd: comparisons with even numbers
    // come out as for the exact values.
    const std::uint64_t scaled = scaled_to_odd(sc.g, centre << sc.shift);
    const std::uint64_t scaled_lower = scaled_to_odd(sc.g, lower << sc.shift);
    const std::uint64_t scaled_upper = scaled_to_odd(sc.g, upper << sc.shift);

    // The bounds read back as `value` when its significand is even: reading rounds ties to even.
    const std::uint64_t excluded = b.significand & 1;
    const std::uint64_t below = scaled >> 2;
    const std::uint64_t shortest = choose(
        below,
        [&](std::uint64_t candidate) {
            const std::uint64_t quarters = candidate << 2;
            return scaled_lower + excluded <= quarters && quarters + excluded <= scaled_upper;
        },
        [&] {
            const std::uint64_t midpoint = (below << 2) + 2;
            return scaled < midpoint || (scaled == midpoint && below % 2 == 0);
        });
    return with_seventeen_digits(shortest, sc.k);
}

/// n / 10 for n below 2^60: the high word of n × ⌈2^64 / 10⌉, whose excess 0.4n / 2^64
/// stays under 1/10.
std::uint64_t tenth(std::uint64_t n) { return static_cast<std::uint64_t>(uint128{n} * 0x1999'9999'9999'999a >> 64); }

/// Whether `n` is a multiple of 100: of 4 and of 25, whose multiples are the numbers that
/// 25's inverse modulo 2^64 takes to at most (2^64 - 1) / 25, rotated to test both at once.
bool multiple_of_100(std::uint64_t n) { return std::rotr(n * 0x8f5c'28f5'c28f'5c29, 2) <= 0x028f'5c28'f5c2'8f5c; }

/// A fraction in 64 bits, of a number that the quick way knows to within 34 units of its
/// last bit: undecided when that may carry the number across a whole one, or when it may
/// be whole, where the bounds' open or closed ends matter.
bool near_a_whole(std::uint64_t fraction) { return fraction + 40 < 80; }

/// What the quick way finds, for a normal double whose neighbours lie equally far. Scaled
/// by 10^-k, the interval's half-width 2^(exponent - 1) × 10^-k lies in [1/2, 5). So the
/// integer nearest the scaled double, at most 1/2 away, is inside, and a multiple of ten,
/// with a digit less, is inside when the largest up to the upper bound lies above the
/// lower; there is at most one, the interval being under 10 wide.
struct Candidates {
    std::uint64_t nearest;      ///< the integer nearest the scaled double
    std::uint64_t ten;          ///< the largest multiple of ten up to the upper bound's integer part
    std::uint64_t lower_whole;  ///< the lower bound's integer part
    std::uint64_t upper_whole;  ///< the upper bound's integer part
    std::int64_t k;
    bool decided;  ///< false when the scaled double lies too near a half, or a bound too near a whole number, to tell
};

/// One product of the scale gives the scaled double with 64 bits after its point, to within
/// 1 unit (the cut-off low word) and 1/32 (the scale's last bit, times x below 2^59); the
/// half-width, the scale / 2^59, is its high word shifted, to within 32 units (its low word).
Candidates candidates(std::uint64_t significand, std::int64_t biased_exponent) {
    const std::int64_t k = floor_log10_pow2(biased_exponent - 1075);
    const uint128 g = exponent_scales[static_cast<std::size_t>(biased_exponent)];
    const auto g_low = static_cast<std::uint64_t>(g);
    const auto g_high = static_cast<std::uint64_t>(g >> 64);
    const std::uint64_t x = significand << 6;
    const uint128 scaled = uint128{g_high} * x + (uint128{g_low} * x >> 64);
    const uint128 half_width = uint128{g_high} << 5;
    const uint128 upper = scaled + half_width;
    const uint128 lower = scaled - half_width;
    const auto fraction = static_cast<std::uint64_t>(scaled);
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    const bool decided = !near_a_whole(fraction ^ half) && !near_a_whole(static_cast<std::uint64_t>(upper)) &&
                         !near_a_whole(static_cast<std::uint64_t>(lower));
    // When decided, no bound is a whole number: a candidate is inside or out whichever end is open.
    const auto upper_whole = static_cast<std::uint64_t>(upper >> 64);
    const auto lower_whole = static_cast<std::uint64_t>(lower >> 64);
    const std::uint64_t nearest = static_cast<std::uint64_t>(scaled >> 64) + (fraction >> 63);
    return {nearest, tenth(upper_whole) * 10, lower_whole, upper_whole, k, decided};
}

/// The seventeen digits of a decimal: the first, and the sixteen after it as ASCII in an
/// SSE2 register, the first in the lowest byte.
struct Digits {
    char first;
    __m128i rest;
};

/// The digits of `significand`, of seventeen digits: the first, the next eight and the last
/// eight, the first straight from the number beside the first nine, not from them (a chain
/// of divisions would hold up the writing); then the two eights in the 64-bit lanes of one
/// SSE2 register, where each splits into two groups of four digits, each group into two
/// pairs and each pair into two digits, all lanes at once.
Digits seventeen_digits(std::uint64_t significand) {
    const std::uint64_t first_9 = significand / 100'000'000;
    const std::uint64_t first = significand / 10'000'000'000'000'000;
    const __m128i eights = _mm_set_epi64x(static_cast<long long>(significand - first_9 * 100'000'000),
                                          static_cast<long long>(first_9 - first * 100'000'000));
    // y / 10^4 as y × 109951163 / 2^40, exact below 10^8; the quotient in the lower 32 bits
    // of a 64-bit lane, the remainder in the upper.
    const __m128i ten_thousands = _mm_srli_epi64(_mm_mul_epu32(eights, _mm_set1_epi64x(109951163)), 40);
    const __m128i remainders = _mm_sub_epi32(eights, _mm_mul_epu32(ten_thousands, _mm_set1_epi64x(10'000)));
    const __m128i groups = _mm_or_si128(ten_thousands, _mm_slli_epi64(remainders, 32));
    // y / 100 as y × 5243 / 2^19, exact below 10^4; the quotient in the lower 16 bits of a
    // 32-bit lane, the remainder in the upper.
    const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(groups, _mm_set1_epi32(5243)), 3);
    const __m128i pairs = _mm_or_si128(
        hundreds, _mm_slli_epi32(_mm_sub_epi16(groups, _mm_mullo_epi16(hundreds, _mm_set1_epi32(100))), 16));
    // z / 10 as z × 6554 / 2^16, exact below 100, and the ones digit from what lies below
    // the point: z × 6554 exceeds 6553.6 × z by under 40, which the ones digit, the low 16
    // bits × 10 / 2^16, never reaches. The tens digit in the lower byte.
    const __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6554));
    const __m128i ones = _mm_mulhi_epu16(_mm_mullo_epi16(pairs, _mm_set1_epi16(6554)), _mm_set1_epi16(10));
    const __m128i digits = _mm_or_si128(tens, _mm_slli_epi16(ones, 8));
    return {static_cast<char>('0' + first), _mm_add_epi8(digits, _mm_set1_epi8('0'))};
}

/// The count of the digits up to the last that is not '0' in `text`, sixteen of them.
int significant_digits(__m128i text) {
    const auto not_zero = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, _mm_set1_epi8('0'))) ^ 0xffff);
    return static_cast<int>(std::bit_width(not_zero << 1 | 1)) - 1;  // no branch for none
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
    p[0] = static_cast<char>('0' + exponent / 10);
    p[1] = static_cast<char>('0' + exponent % 10);
    return p + 2;
}

/// Writes the digits of a number below 10 and from 10^-6 ("1.25", "0.00123"), whose first
/// digit has `zeros` zeros before it, up to 6: "0.000000" with the first digit over its
/// first zero after five at most, or over the "0." that it replaces; then the rest, which
/// may carry bytes past the end. Returns where the rest begins.
char* write_below_ten(char* p, Digits digits, std::ptrdiff_t zeros) {
    std::memcpy(p, "0.000000", 8);
    p[zeros + (zeros != 0)] = digits.first;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2 + zeros), digits.rest);
    return p + 2 + zeros;
}

/// Writes `decimal` as `write_shortest` lays it out. Seventeen digits: the first, then
/// sixteen that end in zeros ("1.25" as 1, 2500000000000000), written as one block of 16
/// bytes, which may carry bytes past the end returned.
[[gnu::noinline]] char* write_decimal(char* p, Decimal decimal) {
    const Digits digits = seventeen_digits(decimal.significand);
    const int more = significant_digits(digits.rest);  // digits after the first, up to the last that is not 0
    const int exponent = decimal.exponent + 16;       // of the first digit
    if (exponent < -6 || exponent > 20) {              // "1.5e-7", "1e+21"
        p[0] = digits.first;
        p[1] = '.';
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2), digits.rest);
        p += more == 0 ? 1 : 2 + more;
        *p++ = 'e';
        *p++ = exponent < 0 ? '-' : '+';
        return write_exponent(p, static_cast<unsigned>(exponent < 0 ? -exponent : exponent));
    }
    if (exponent <= 0) {
        char* rest = write_below_ten(p, digits, -exponent);
        return exponent == 0 && more == 0 ? p + 1 : rest + more;  // "7", with no point
    }
    p[0] = digits.first;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 1), digits.rest);
    if (more <= exponent) {  // "1200"; zeros past the seventeenth digit for "1e20"
        std::memcpy(p + 17, "00000000", 8);
        return p + 1 + exponent;
    }
    // "12.5": the digits after the point move on by one
    const uint128 fraction = as_number(digits.rest) >> (8 * exponent);
    std::memcpy(p + 2 + exponent, &fraction, 16);
    p[1 + exponent] = '.';
    return p + 2 + more;
}

/// Writes |value|, finite and not 0, the exact way.
[[gnu::noinline]] char* write_exactly(char* p, double value) {
    return write_decimal(p, shortest_exactly(binary(std::fabs(value))));
}

/// Writes what `write_shortest` writes for zero, subnormals, powers of two, infinities and NaN.
[[gnu::noinline]] char* write_shortest_rarely(char* p, double value) {
    if (value == 0) {
        *p = '0';
        return p + 1;
    }
    *p = '-';
    p += std::signbit(value);
    if (!std::isfinite(value)) {
        std::memcpy(p, std::isnan(value) ? "nan" : "inf", 3);
        return p + 3;
    }
    return write_exactly(p, value);
}

}  // namespace

char* write_shortest(char* p, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biased_exponent = static_cast<std::int64_t>(bits >> 52 & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    // Zero, subnormals, infinities and NaN (a biased exponent of 0 or 0x7ff), and powers of two.
    if (static_cast<std::uint64_t>(biased_exponent - 1) >= 0x7fe || fraction == 0)
        return write_shortest_rarely(p, value);
    *p = '-';
    p += bits >> 63;
    const Candidates c = candidates(fraction | std::uint64_t{1} << 52, biased_exponent);
    if (!c.decided) return write_exactly(p, value);

    // The shortest, of 16 digits when the upper bound's integer part has 16 (else 10^16 would
    // be the multiple of ten inside), then written with seventeen.
    const bool shorter = c.ten > c.lower_whole;
    const std::uint64_t shortest = shorter ? c.ten : c.nearest;
    const std::uint64_t sixteen = c.upper_whole < 10'000'000'000'000'000 ? ~std::uint64_t{0} : 0;  // all ones or none
    const std::uint64_t significand = shortest + (shortest * 9 & sixteen);  // times 10 for sixteen
    const std::int64_t k = c.k + static_cast<std::int64_t>(sixteen);

    // The common case, from 10^-6 and below 10 (the first digit's exponent, k + 16, from -6
    // to 0), and with no zeros to trim but those known: the nearest integer has no trailing
    // 0, or it would be the multiple of ten; that one has one, unless a multiple of 100.
    if (k < -22 || k > -16 || (shorter && multiple_of_100(c.ten)))
        return write_decimal(p, {significand, static_cast<int>(k)});
    const std::int64_t more = 16 + static_cast<std::int64_t>(sixteen) - shorter;  // after the first, to the last not 0
    return write_below_ten(p, seventeen_digits(significand), -16 - k) + more;
}

void append_shortest(std::string& out, double value) {
    char text[shortest_room];
    out.append(text, write_shortest(text, value));
}

}  // namespace web::tmpl
