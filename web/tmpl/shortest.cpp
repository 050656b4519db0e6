#include "web/tmpl/shortest.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>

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

}  // namespace

Decimal shortest_decimal(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biased_exponent = static_cast<int>(bits >> 52);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t significand = biased_exponent == 0 ? fraction : fraction | std::uint64_t{1} << 52;
    const int exponent = biased_exponent == 0 ? min_binary_exponent : biased_exponent - 1075;

    // The interval's bounds lie halfway to the neighbours, in quarters of 2^exponent; the
    // lower neighbour of a power of two is nearer, unless both are subnormal.
    const bool nearer_below = fraction == 0 && biased_exponent > 1;
    const std::uint64_t centre = significand << 2;
    const std::uint64_t lower = centre - (nearer_below ? 1 : 2);
    const std::uint64_t upper = centre + 2;
    const int k = nearer_below ? floor_log10_three_quarters_pow2(exponent) : floor_log10_pow2(exponent);

    // Scaled by 10^-k, with two bits after the point, rounded to odd: comparisons with even
    // numbers come out as for the exact values.
    const uint128 g = powers_of_ten[static_cast<std::size_t>(-k - min_power)];
    const int shift = exponent + floor_log2_pow10(-k) + 3;  // 3 to 6
    const std::uint64_t scaled = scaled_to_odd(g, centre << shift);
    const std::uint64_t scaled_lower = scaled_to_odd(g, lower << shift);
    const std::uint64_t scaled_upper = scaled_to_odd(g, upper << shift);

    // The bounds read back as `value` when its significand is even: reading rounds ties to even.
    const std::uint64_t excluded = significand & 1;
    const auto inside = [&](std::uint64_t candidate) {
        const std::uint64_t quarters = candidate << 2;
        return scaled_lower + excluded <= quarters && quarters + excluded <= scaled_upper;
    };
    const std::uint64_t below = scaled >> 2;
    const std::uint64_t ten_below = below / 10 * 10;
    if (inside(ten_below)) return {ten_below, k};
    if (inside(ten_below + 10)) return {ten_below + 10, k};

    const std::uint64_t above = below + 1;
    const bool below_inside = inside(below);
    if (below_inside != inside(above)) return {below_inside ? below : above, k};
    const std::uint64_t midpoint = (below << 2) + 2;
    const bool nearer_to_below = scaled < midpoint || (scaled == midpoint && below % 2 == 0);
    return {nearer_to_below ? below : above, k};
}

}  // namespace web::tmpl
