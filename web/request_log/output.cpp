/*
 * Writes request-log lines to a sink one at a time under a lock. In colour mode a failed write is
 * followed by the error's message on the same sink, and should that fail, by a notice on the
 * fallback.
 */
#include "web/request_log/output.hpp"

#include <unistd.h>

#include <mutex>
#include <string>

#include "web/base/console.hpp"
#include "web/base/error.hpp"

namespace web {

LogOutput::LogOutput(Sink out, bool colours, Sink fallback)
    : out_(std::move(out)), colours_(colours), fallback_(std::move(fallback)) {}

void LogOutput::write_line(std::string_view line) {
    if (!colours_) {
        // Plain output takes every line as written, whatever becomes of it.
        const std::string plain = console::strip_colours(line);
        std::lock_guard lock(lock_);
        out_(plain);
        return;
    }
    std::lock_guard lock(lock_);
    const int error = out_(line);
    if (error == 0) return;
    const std::string message = system_message(error);
    if (const int second = out_(message); second != 0)
        fallback_("Failed to write to log, " + system_message(second) + "\n");
}

LogOutput::Sink descriptor_sink(int descriptor) {
    return [descriptor](std::string_view bytes) { return console::write_all(descriptor, bytes); };
}

}  // namespace web
