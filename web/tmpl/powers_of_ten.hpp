#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/// Powers of ten to 126 bits, built at compile time: the scales that bring the shortest
/// digits of a double before the point.
namespace web::tmpl {

__extension__ using uint128 = unsigned __int128;

/// The binary exponents of doubles: value = significand × 2^exponent.
inline constexpr int min_binary_exponent = -1074;
inline constexpr int max_binary_exponent = 971;

/// floor(log10(2^e)), exact for these exponents.
constexpr std::int64_t floor_log10_pow2(std::int64_t e) { return (e * 315653) >> 20; }

/// floor(log10(3/4 × 2^e)), exact for these exponents.
constexpr int floor_log10_three_quarters_pow2(int e) { return (e * 315653 - 131007) >> 20; }

/// floor(log2(10^e)), exact for the powers in the table.
constexpr std::int64_t floor_log2_pow10(std::int64_t e) { return (e * 1741647) >> 19; }

/// The table holds 10^e for these e: the scales that the exponents need.
inline constexpr int min_power = static_cast<int>(-floor_log10_pow2(max_binary_exponent));
inline constexpr int max_power = static_cast<int>(-floor_log10_pow2(min_binary_exponent));

/// Powers of ten to 126 bits, from the first, rounded up: g with 2^125 <= g < 2^126 and
/// 10^e = (g - ε) × 2^(floor_log2_pow10(e) - 125), 0 < ε <= 1. The table holds them from
/// 10^max_power down: a double's scale 10^-k is at k + max_power, one load.
extern const std::array<uint128, max_power - min_power + 1> powers_of_ten;

/// The shift that goes with the scale 10^-k of a double of binary exponent `exponent`:
/// significand × 2^(exponent + shift - 3) × 10^-k then needs two bits after the point. 3 to 6.
constexpr std::int64_t scale_shift(std::int64_t exponent, std::int64_t k) {
    return exponent + floor_log2_pow10(-k) + 3;
}

/// The scale of each biased exponent of a normal double, for the quick way: 10^-k shifted
/// right by 6 - shift, so that the significand shifted left by 6 lines up with it (k and
/// the shift as for the exact way). Looked up by the exponent's bits, it starts the product
/// sooner than working out k and the shift, and the shifts become constants. Its last bits
/// are cut off, not rounded up: it is off by under 1.
extern const std::array<uint128, 2047> exponent_scales;

}  // namespace web::tmpl
