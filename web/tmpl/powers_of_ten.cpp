/*
 * Builds, at compile time, the powers of ten and the per-exponent scales that the header declares.
 * A 14-word integer holds 5^n, multiplied by 5 each turn, and 2^832 / 5^n, divided by 5 each turn.
 * The top 126 bits of each, plus one, give 10^n and 10^-n, because powers of two only move the
 * bits. The scales then take from that table the power that each biased exponent needs, shifted to
 * a fixed alignment.
 */
#include "web/tmpl/powers_of_ten.hpp"

#include <algorithm>
#include <bit>

namespace web::tmpl {
namespace {

// The function rises with e, so for every exponent from min_binary_exponent + 1 upward, the index
// k + max_power of 10^-k stays at 0 or above.
static_assert(floor_log10_three_quarters_pow2(min_binary_exponent + 1) >= -max_power);

constexpr int power_bits = 126;

/// An unsigned integer of 896 bits, in words from the least significant.
struct Wide {
    // The widest number held is 2^832.
    std::array<std::uint64_t, 14> words{};

    constexpr void multiply_by_5() {
        std::uint64_t carry = 0;
        for (std::uint64_t& word : words) {
            // `uint128` holds word × 5 + carry, which is at most (2^64 − 1) × 5 + 4.
            const uint128 product = uint128{word} * 5 + carry;
            word = static_cast<std::uint64_t>(product);
            carry = static_cast<std::uint64_t>(product >> 64);
        }
    }

    /// Divides by 5, rounding down.
    constexpr void divide_by_5() {
        std::uint64_t remainder = 0;
        for (std::size_t i = words.size(); i-- > 0;) {
            // The remainder, which is below 5, is joined above the next word down.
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
        // A number of 126 bits or fewer sits in the lowest two words and is moved up until its top
        // bit is bit 125: 1 becomes 2^125.
        if (width <= power_bits) return (uint128{words[1]} << 64 | words[0]) << (power_bits - width);
        const auto word = static_cast<std::size_t>((width - power_bits) / 64);
        const int offset = (width - power_bits) % 64;
        // Takes 128 bits starting at bit 64 × word + offset. When offset is not 0, these give only
        // 128 − offset bits, and the next word fills the rest, so the top bit lands at 125.
        uint128 bits = (uint128{words[word + 1]} << 64 | words[word]) >> offset;
        if (offset != 0) bits |= uint128{words[word + 2]} << (128 - offset);
        return bits;
    }
};

}  // namespace

/// 10^n has the bits of 5^n, and 10^-n those of 2^832 / 5^n (dividing by 5 again and
/// again rounds down just as once): powers of two only move them.
static_assert(floor_log2_pow10(-min_power) + min_power + power_bits <= 832);  // 126 bits in 2^832 / 5^-min_power
constexpr std::array<uint128, max_power - min_power + 1> powers_of_ten = [] {
    std::array<uint128, max_power - min_power + 1> powers{};
    Wide five_to_the_n;
    five_to_the_n.words[0] = 1;
    Wide inverse;
    // `inverse` starts at 2^832, the lowest bit of word 13.
    inverse.words[13] = 1;
    // With max_power 324 and min_power −292, n runs to 324. Above 292, only 10^n is stored.
    for (int n = 0; n <= std::max(max_power, -min_power); ++n) {
        // The +1 rounds up even an exact power, so ε is 1 there: 10^0 gets 2^125 + 1, and (g − 1)
        // × 2^−125 is 1.
        if (n <= max_power) powers[static_cast<std::size_t>(max_power - n)] = five_to_the_n.top_bits() + 1;
        if (n >= 1 && -n >= min_power) powers[static_cast<std::size_t>(max_power + n)] = inverse.top_bits() + 1;
        five_to_the_n.multiply_by_5();
        inverse.divide_by_5();
    }
    return powers;
}();
// Checks that each g lies in [2^125, 2^126), so the +1 never carries out.
static_assert(std::ranges::all_of(powers_of_ten, [](uint128 g) { return g >> (power_bits - 1) == 1; }));

constexpr std::array<uint128, 2047> exponent_scales = [] {
    std::array<uint128, 2047> scales{};
    // Biased exponents 0 and 2047 keep 0. Subtracting 1075 (1023 of bias plus 52 fraction bits)
    // reads the significand as an integer. Biased 1075 gives exponent 0, k 0 and shift 3, so
    // powers_of_ten[324] = 2^125 + 1 shifted right by 3 gives 2^122, with the 1 cut off.
    for (std::int64_t biased = 1; biased < 2047; ++biased) {
        const std::int64_t exponent = biased - 1075;
        const std::int64_t k = floor_log10_pow2(exponent);
        const std::int64_t shift = scale_shift(exponent, k);
        const uint128 g = powers_of_ten[static_cast<std::size_t>(k + max_power)];
        scales[static_cast<std::size_t>(biased)] = g >> (6 - shift);
    }
    return scales;
}();

}  // namespace web::tmpl
