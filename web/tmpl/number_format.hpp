#pragma once

#include <cstdint>
#include <string>

/// Number texts of the template engine: exact, and with "." whatever the locale.
namespace web::tmpl {

/// The most digits after the point that `append_fixed` writes.
inline constexpr int max_decimals = 99;

/// Appends `value` in fixed point with `decimals` digits after the point (at most
/// `max_decimals`), rounded to nearest from its exact binary value, ties to even. The sign
/// is kept on negative values that round to zero: -0.0004 with 3 decimals is "-0.000".
void append_fixed(std::string& out, double value, int decimals);

/// Appends the shortest decimal that reads back as `value` (of several, the nearest): plain
/// from 1e-6 up to 1e21 ("0.1", "100"), else with an exponent ("1e-7", "1.5e+21"); "0"
/// for either zero.
void append_shortest(std::string& out, double value);

/// Appends `value` in decimal digits, with "-" when negative.
void append_integer(std::string& out, std::int64_t value);

}  // namespace web::tmpl
