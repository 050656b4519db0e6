#include "web/tmpl/shortest.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <optional>

// The Schubfach way: scale the double and the bounds of the interval that reads back as it
// by a power of ten that leaves the interval between 1 and 10 wide. Then a multiple of ten
// inside it is the one decimal with a digit less; else one of the two integers around the
// scaled double is inside, and of those the nearer.

namespace web::tmpl {
namespace {

__extension__ using uint128 = unsigned __int128;

/// The binary exponents of doubles: value = significand × 2^exponent.
constexpr int min_binary_exponent = -1074;
constexpr int max_binary_exponent = 971;

/// floor(log10(2^e)), exact for these exponents.
constexpr int floor_log10_pow2(int e) { return (e * 315653) >> 20; }

/// floor(log10(3/4 × 2^e)), exact for these exponents.
constexpr int floor_log10_three_quarters_pow2(int e) { return (e * 315653 - 131007) >> 20; }

/// floor(log2(10^e)), exact for the powers in the table.
constexpr int floor_log2_pow10(int e) { return (e * 1741647) >> 19; }

/// The table holds 10^e for these e: the scales that the exponents need.
constexpr int min_power = -floor_log10_pow2(max_binary_exponent);
constexpr int max_power = -floor_log10_pow2(min_binary_exponent);
static_assert(floor_log10_three_quarters_pow2(min_binary_exponent + 1) >= -max_power);

/// Powers of ten to 126 bits, from the first, rounded up: g with 2^125 <= g < 2^126 and
/// 10^e = (g - ε) × 2^(floor_log2_pow10(e) - 125), 0 < ε <= 1.
constexpr int power_bits = 126;
constexpr std::size_t power_count = max_power - min_power + 1;

/// An unsigned integer of 896 bits, in words from the least significant.
struct Wide {
    std::array<std::uint64_t, 14> words{};

    constexpr void multiply_by_5() {
        std::uint64_t carry = 0;
        for (std::uint64_t& word : words) {
            const uint128 product = uint128{word} * 5 + carry;
            word = static_cast<std::uint64_t>(product);
            carry = static_cast<std::uint64_t>(product >> 64);
        }
    }

    /// Divides by 5, rounding down.
    constexpr void divide_by_5() {
        std::uint64_t remainder = 0;
        for (std::size_t i = words.size(); i-- > 0;) {
            const uint128 dividend = uint128{remainder} << 64 | words[i];
            words[i] = static_cast<std::uint64_t>(dividend / 5);
            remainder = static_cast<std::uint64_t>(dividend % 5);
        }
    }

    constexpr int bit_width() const {
        for (std::size_t i = words.size(); i-- > 0;)
            if (words[i] != 0) return static_cast<int>(64 * i) + std::bit_width(words[i]);
        return 0;
    }

    /// The first `power_bits` bits, rounded down; the number is not 0.
    constexpr uint128 top_bits() const {
        const int width = bit_width();
        if (width <= power_bits) return (uint128{words[1]} << 64 | words[0]) << (power_bits - width);
        const auto word = static_cast<std::size_t>((width - power_bits) / 64);
        const int offset = (width - power_bits) % 64;
        uint128 bits = (uint128{words[word + 1]} << 64 | words[word]) >> offset;
        if (offset != 0) bits |= uint128{words[word + 2]} << (128 - offset);
        return bits;
    }
};

/// 10^n has the bits of 5^n, and 10^-n those of 2^832 / 5^n (dividing by 5 again and
/// again rounds down just as once): powers of two only move them.
static_assert(floor_log2_pow10(-min_power) + min_power + power_bits <= 832);  // 126 bits in 2^832 / 5^-min_power
constexpr std::array<uint128, power_count> powers_of_ten = [] {
    std::array<uint128, power_count> powers{};
    Wide five_to_the_n;
    five_to_the_n.words[0] = 1;
    Wide inverse;
    inverse.words[13] = 1;
    for (int n = 0; n <= std::max(max_power, -min_power); ++n) {
        if (n <= max_power) powers[static_cast<std::size_t>(n - min_power)] = five_to_the_n.top_bits() + 1;
        if (n >= 1 && -n >= min_power) powers[static_cast<std::size_t>(-n - min_power)] = inverse.top_bits() + 1;
        five_to_the_n.multiply_by_5();
        inverse.divide_by_5();
    }
    return powers;
}();
static_assert(std::ranges::all_of(powers_of_ten, [](uint128 g) { return g >> (power_bits - 1) == 1; }));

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

/// The scale of a double: 10^-k brings its interval between 1 and 10 wide; with `shift`,
/// significand × 2^(exponent + shift - 3) × 10^-k needs two bits after the point.
struct Scale {
    int k;
    uint128 g;  ///< 10^-k as in `powers_of_ten`
    int shift;  ///< 3 to 6
};

Scale scale(Binary b, int k) {
    return {k, powers_of_ten[static_cast<std::size_t>(-k - min_power)], b.exponent + floor_log2_pow10(-k) + 3};
}

/// Of the decimals with a digit less than the integers (multiples of ten), and of the two
/// integers around the scaled double, the one the shortest is: `inside` tells which lie in
/// the interval that reads back as the double, `nearer_to_below` which integer is nearer.
template <typename Inside, typename NearerToBelow>
Decimal choose(std::uint64_t below, int k, Inside inside, NearerToBelow nearer_to_below) {
    const std::uint64_t ten_below = below / 10 * 10;
    if (inside(ten_below)) return {ten_below, k};
    if (inside(ten_below + 10)) return {ten_below + 10, k};
    const std::uint64_t above = below + 1;
    const bool below_inside = inside(below);
    if (below_inside != inside(above)) return {below_inside ? below : above, k};
    return {nearer_to_below() ? below : above, k};
}

/// The exact way, for any double.
Decimal shortest_exactly(Binary b) {
    // The interval's bounds lie halfway to the neighbours, in quarters of 2^exponent.
    const bool nearer = nearer_below(b);
    const std::uint64_t centre = b.significand << 2;
    const std::uint64_t lower = centre - (nearer ? 1 : 2);
    const std::uint64_t upper = centre + 2;
    const Scale sc = scale(b, nearer ? floor_log10_three_quarters_pow2(b.exponent) : floor_log10_pow2(b.exponent));

    // Scaled with two bits after the point, rounded to odd: comparisons with even numbers
    // come out as for the exact values.
    const std::uint64_t scaled = scaled_to_odd(sc.g, centre << sc.shift);
    const std::uint64_t scaled_lower = scaled_to_odd(sc.g, lower << sc.shift);
    const std::uint64_t scaled_upper = scaled_to_odd(sc.g, upper << sc.shift);

    // The bounds read back as `value` when its significand is even: reading rounds ties to even.
    const std::uint64_t excluded = b.significand & 1;
    const std::uint64_t below = scaled >> 2;
    return choose(
        below, sc.k,
        [&](std::uint64_t candidate) {
            const std::uint64_t quarters = candidate << 2;
            return scaled_lower + excluded <= quarters && quarters + excluded <= scaled_upper;
        },
        [&] {
            const std::uint64_t midpoint = (below << 2) + 2;
            return scaled < midpoint || (scaled == midpoint && below % 2 == 0);
        });
}

/// A number in quarters with 64 bits after their point, which the quick way knows only to
/// within 2 units of its last bit (the scale's excess adds under 1/8 and the cut-off low
/// word takes under 1, each to the scaled double and to the half-width): undecided when
/// that may carry it across a quarter, or when it may be a whole quarter, where the bounds'
/// open or closed ends matter.
bool near_a_quarter(uint128 quarters) { return static_cast<std::uint64_t>(quarters) + 4 < 8; }

/// The quick way, for a double whose neighbours lie equally far: one product of the
/// scale, then the interval's half-width in quarters from the scale alone. Nothing when
/// the scaled double or a bound lies too near a quarter to tell.
std::optional<Decimal> shortest_quickly(Binary b) {
    const Scale sc = scale(b, floor_log10_pow2(b.exponent));
    const std::uint64_t x = b.significand << (sc.shift + 2);
    const auto g_low = static_cast<std::uint64_t>(sc.g);
    const auto g_high = static_cast<std::uint64_t>(sc.g >> 64);
    const uint128 scaled = uint128{g_high} * x + (uint128{g_low} * x >> 64);  // below 2^123
    const uint128 half_width = sc.g >> (63 - sc.shift);                        // 2 × 2^shift × g / 2^128
    const uint128 upper = scaled + half_width;
    const uint128 lower = scaled - half_width;
    if (near_a_quarter(scaled) || near_a_quarter(upper) || near_a_quarter(lower)) return std::nullopt;

    // No bound is a whole quarter: a candidate is inside or out whichever end is open.
    const auto quarters = static_cast<std::uint64_t>(scaled >> 64);
    const auto lower_quarters = static_cast<std::uint64_t>(lower >> 64);
    const auto upper_quarters = static_cast<std::uint64_t>(upper >> 64);
    const std::uint64_t below = quarters >> 2;
    return choose(
        below, sc.k,
        [&](std::uint64_t candidate) {
            const std::uint64_t candidate_quarters = candidate << 2;
            return lower_quarters < candidate_quarters && candidate_quarters <= upper_quarters;
        },
        [&] { return quarters < (below << 2) + 2; });
}

}  // namespace

Decimal shortest_decimal(double value) {
    const Binary b = binary(value);
    if (!nearer_below(b))
        if (const std::optional<Decimal> quick = shortest_quickly(b)) return *quick;
    return shortest_exactly(b);
}

}  // namespace web::tmpl
