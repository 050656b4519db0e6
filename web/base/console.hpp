#pragma once

#include <string>
#include <string_view>

/// Colours of console output, and the plain form of it.
namespace web::console {

inline constexpr std::string_view grey = "\x1b[90m";  ///< bright black
inline constexpr std::string_view red = "\x1b[91m";
inline constexpr std::string_view green = "\x1b[92m";
inline constexpr std::string_view yellow = "\x1b[93m";
inline constexpr std::string_view blue = "\x1b[94m";
inline constexpr std::string_view magenta = "\x1b[95m";
inline constexpr std::string_view cyan = "\x1b[96m";
inline constexpr std::string_view white = "\x1b[97m";
inline constexpr std::string_view reset = "\x1b[0m";

/// Whether standard output shows colours now: not when TERM is "dumb", NO_COLOR is "1"
/// or standard output is not a terminal.
bool stdout_has_colours();

/// `text` without its escape sequences: ESC '[' up to and including the first byte in
/// '@'..'Z' or 'a'..'z', and ESC with any other byte after it.
std::string strip_colours(std::string_view text);

/// Writes all of `bytes` to the descriptor, going on after partial writes and signals;
/// any other failure drops the rest and is returned as its error number (0: all written).
/// A broken pipe ends the process (the signal's default).
int write_all(int descriptor, std::string_view bytes);

}  // namespace web::console
