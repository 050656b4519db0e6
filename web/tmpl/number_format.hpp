#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// Number texts of the template engine: exact, and with "." whatever the locale.
namespace web::tmpl {

/// The most digits after the point that `append_fixed` writes.
inline constexpr int max_decimals = 99;

/// The room that `write_fixed` needs: sign, 309 digits, point and decimals; a short text
/// may come with a few bytes after it, overwritten.
constexpr std::size_t fixed_room(int decimals) { return 311 + static_cast<std::size_t>(decimals); }

/// Writes `value` in fixed point with `decimals` digits after the point (at most
/// `max_decimals`), rounded to nearest from its exact binary value, ties to even, and
/// returns the end. The sign is kept on negative values that round to zero: -0.0004 with
/// 3 decimals is "-0.000".
char* write_fixed(char* p, double value, int decimals);

/// A writer of what `write_fixed` writes, for a count of decimals chosen with it.
using FixedWriter = char* (*)(char* p, double value);

/// The most decimals that `fixed_writer` has a writer for.
inline constexpr int max_writer_decimals = 19;

/// The writer for `decimals`, chosen once to write many numbers; nullptr for more than
/// `max_writer_decimals`.
FixedWriter fixed_writer(int decimals);

/// Appends what `write_fixed` writes.
void append_fixed(std::string& out, double value, int decimals);

/// The room that `write_shortest` needs: 25 bytes at most, and some it may overwrite.
inline constexpr std::size_t shortest_room = 48;

/// Writes the shortest decimal that reads back as `value` (of several, the nearest), and
/// returns the end: plain from 1e-6 up to 1e21 ("0.1", "100"), else with an exponent
/// ("1e-7", "1.5e+21"); "0" for either zero.
char* write_shortest(char* p, double value);

/// Appends what `write_shortest` writes.
void append_shortest(std::string& out, double value);

/// The room that `write_integer` needs: 20 bytes at most; a single digit comes with a
/// byte after it, overwritten.
inline constexpr std::size_t integer_room = 20;

/// Writes `value` in decimal digits, with "-" when negative, and returns the end.
char* write_integer(char* p, std::int64_t value);

/// Appends what `write_integer` writes.
void append_integer(std::string& out, std::int64_t value);

}  // namespace web::tmpl
