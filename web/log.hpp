#pragma once

#include <source_location>
#include <string>
#include <string_view>

/// The framework log: one line on standard error per call, with the local date, the time
/// to the microsecond, the call site and a level tag ahead of the message.
namespace web::log {

/// Writes the line at fatal level, then ends the process with exit status 1.
[[noreturn]] void fatal(std::string_view message, std::source_location site = std::source_location::current());
/// Writes the line at panic level; the caller decides what happens next.
void panic(std::string_view message, std::source_location site = std::source_location::current());
/// Writes the line at warning level.
void warn(std::string_view message, std::source_location site = std::source_location::current());

/// The line as written: "2026/12/15 08:23:22.123456 main.cpp:42: [Warn] message\n".
std::string format_line(std::string_view tag, std::string_view message, std::source_location site);

}  // namespace web::log
