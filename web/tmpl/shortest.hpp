#pragma once

#include <cstdint>

namespace web::tmpl {

/// A decimal number: significand × 10^exponent.
struct Decimal {
    std::uint64_t significand;
    int exponent;
};

/// The decimal with the fewest digits that reads back as `value`, positive and finite, and
/// of several such the nearest to it, ties to an even significand; the significand stays
/// below 10^17 and may end in zeros.
Decimal shortest_decimal(double value);

}  // namespace web::tmpl
