#pragma once

#include <string>
#include <string_view>

/// The framework log: one line on standard error per call, with the local date, the time
/// to the microsecond, the call site and a level tag ahead of the message.
namespace web::log {

/// Where a log call stands in the source. (Built on the compiler's builtins rather than
/// std::source_location, which not every compiler we build with offers yet.)
struct CallSite {
    const char* file;
    unsigned line;

    /// The call site of the expression that calls this as a default argument.
    static constexpr CallSite current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
        return {file, line};
    }
};

/// Writes the line at fatal level, then ends the process with exit status 1.
[[noreturn]] void fatal(std::string_view message, CallSite site = CallSite::current());
/// Writes the line at panic level; the caller decides what happens next.
void panic(std::string_view message, CallSite site = CallSite::current());
/// Writes the line at warning level.
void warn(std::string_view message, CallSite site = CallSite::current());

/// The line as written: "2026/12/15 08:23:22.123456 main.cpp:42: [Warn] message\n".
std::string format_line(std::string_view tag, std::string_view message, CallSite site);

}  // namespace web::log
