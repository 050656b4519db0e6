/*
 * Formats one request-log line: time, coloured status, right-aligned latency, client address,
 * coloured method, path, and the error text or a dash, joined by " | " and ended by a newline;
 * colour codes are always included.
 */
#include "web/request_log/line.hpp"

#include <algorithm>
#include <charconv>

#include "web/base/console.hpp"
#include "web/request_log/duration_text.hpp"

namespace web {
namespace {

constexpr std::string_view separator = " | ";
constexpr std::size_t status_width = 3;
constexpr std::size_t latency_width = 13;

struct MethodColour {
    std::string_view method;
    std::string_view colour;
};

constexpr MethodColour method_colours[] = {
    {"GET", console::cyan},   {"POST", console::green},  {"PUT", console::yellow},   {"DELETE", console::red},
    {"PATCH", console::white}, {"HEAD", console::magenta}, {"OPTIONS", console::blue},
};

// Statuses outside 200–499, such as 101 or 503, fall through to red.
std::string_view status_colour(int status) {
    if (status >= 200 && status <= 299) return console::green;
    if (status >= 300 && status <= 399) return console::blue;
    if (status >= 400 && status <= 499) return console::yellow;
    return console::red;
}

std::string_view method_colour(std::string_view method) {
    const auto it = std::find_if(std::begin(method_colours), std::end(method_colours),
                                 [&](const MethodColour& m) { return m.method == method; });
    // A method absent from the table, or in lower case, gets the reset code, so it prints
    // uncoloured.
    return it != std::end(method_colours) ? it->colour : console::reset;
}

/// Spaces ahead of `text` up to `width` characters, counted as UTF-8 characters ("µ" is one).
void append_right_aligned(std::string& line, std::string_view text, std::size_t width) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "412.345µs" counts 9
    // characters though it takes 10 bytes, and gets 4 spaces to reach 13.
    const auto characters = static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    // Longer text is appended whole, widening the column instead of being cut.
    if (characters < width) line.append(width - characters, ' ');
    line += text;
}

void append_coloured(std::string& line, std::string_view colour, std::string_view text) {
    line.append(colour).append(text).append(console::reset);
}

}  // namespace

std::string request_log_line(const RequestLogFields& fields) {
    // Twelve bytes hold any int, sign included, so to_chars cannot run out of room.
    char status[12];
    const auto status_end = std::to_chars(status, status + sizeof status, fields.status).ptr;

    std::string line;
    // Reserves 96 bytes beyond the fields of unbounded length.
    line.reserve(96 + fields.ip.size() + fields.path.size() + fields.error.value_or("").size());
    line.append(fields.time).append(separator).append(status_colour(fields.status));
    append_right_aligned(line, {status, status_end}, status_width);
    line.append(console::reset).append(separator);
    append_right_aligned(line, duration_text(fields.latency), latency_width);
    line.append(separator).append(fields.ip).append(separator);
    append_coloured(line, method_colour(fields.method), fields.method);
    line.append(separator).append(fields.path).append(separator);
    if (fields.error)
        append_coloured(line, console::red, *fields.error);
    else
        line += '-';
    line += '\n';
    return line;
}

}  // namespace web
