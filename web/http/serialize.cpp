/*
 * Turns a Response into the bytes of an HTTP/1.1 head, and builds the fixed 503 answer for a
 * connection refused at the concurrency limit. `write_head` appends the status line and Date. It
 * adds a Content-Type only when there is a body or a type, then Content-Length, the handler's
 * headers in the order they were set, the Connection headers and the empty line. `overload_answer`
 * builds a whole answer, body included. Both take the date text from their caller.
 */
#include "web/http/serialize.hpp"

#include <algorithm>
#include <charconv>

#include "web/base/ascii.hpp"
#include "web/http/status.hpp"

namespace web::http {
namespace {

constexpr std::string_view default_content_type = "text/plain; charset=utf-8";

/// The concurrency setting as users of the server name it, in the overload answer.
constexpr std::string_view concurrency_setting = "Config.concurrency";
constexpr std::string_view overload_body_start = "The connection cannot be served because ";
constexpr std::string_view overload_body_end = " limit exceeded";
// Pins the overload body at 73 bytes; changing any of its three parts makes this check fail to
// compile.
static_assert(overload_body_start.size() + concurrency_setting.size() + overload_body_end.size() == 73);

void append_number(std::string& out, std::size_t value) {
    // Twenty characters hold every digit of the largest 64-bit value, so `to_chars` has room for
    // any count written here.
    char digits[20];
    const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
    out.append(digits, result.ptr);
}

void append_header(std::string& out, std::string_view name, std::string_view value) {
    out.append(name).append(": ").append(value).append("\r\n");
}

const HeaderField* find_header(const Response& response, std::string_view name) {
    for (const HeaderField& field : response.headers)
        if (ascii::iequals(field.name, name)) return &field;
    return nullptr;
}

}  // namespace

void write_head(std::string& out, const Response& response, const HeadOptions& options, std::string_view date) {
    out.append("HTTP/1.1 ");
    // A negative status is written as 0, since `append_number` takes an unsigned size.
    append_number(out, static_cast<std::size_t>(std::max(response.status, 0)));
    out.append(" ").append(reason_phrase(response.status)).append("\r\n");
    append_header(out, "Date", date);
    if (!response.body().empty() || !response.content_type.empty())
        append_header(out, "Content-Type", response.content_type.empty() ? default_content_type : response.content_type);
    // The length of the body, sent or not; a handler's own value only stands for a HEAD
    // answer without a body, where it gives the length of what a GET would get.
    const HeaderField* own_length = find_header(response, "Content-Length");
    // A body that is sent or not empty gives the real size, and any handler value is dropped. A
    // HEAD answer with an empty body and a handler's Content-Length of 1234 sends 1234.
    if (options.sends_body || !response.body().empty()) {
        out.append("Content-Length: ");
        append_number(out, response.body().size());
        out.append("\r\n");
    } else if (own_length) {
        append_header(out, "Content-Length", own_length->value);
    }
    for (const HeaderField& field : response.headers)
        if (&field != own_length) append_header(out, field.name, field.value);
    if (options.keeps_alive) append_header(out, "Connection", "keep-alive");
    if (options.closes) append_header(out, "Connection", "close");
    out.append("\r\n");
}

std::string overload_answer(std::string_view date) {
    std::string out = "HTTP/1.1 503 ";
    out.append(reason_phrase(503)).append("\r\n");
    append_header(out, "Connection", "close");
    append_header(out, "Date", date);
    append_header(out, "Content-Type", "text/plain");
    out.append("Content-Length: ");
    append_number(out, overload_body_start.size() + concurrency_setting.size() + overload_body_end.size());
    out.append("\r\n\r\n").append(overload_body_start).append(concurrency_setting).append(overload_body_end);
    return out;
}

}  // namespace web::http
