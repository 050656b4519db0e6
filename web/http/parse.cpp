#include "web/http/parse.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "web/base/ascii.hpp"
#include "web/http/tokens.hpp"

namespace web::http {
namespace {

/// More digits than any body may have; 18 digits always fit in 64 bits.
constexpr std::size_t max_length_digits = 18;

/// Fields that may not come after the body, so a Trailer header may not name them.
constexpr std::array<std::string_view, 27> forbidden_trailers{
    "Age",           "Authorization",     "Cache-Control",       "Content-Encoding",  "Content-Length",
    "Content-Range", "Content-Type",      "Date",                "Expect",            "Expires",
    "Host",          "If-Match",          "If-Modified-Since",   "If-None-Match",     "If-Range",
    "If-Unmodified-Since", "Location",    "Max-Forwards",        "Pragma",            "Proxy-Authenticate",
    "Proxy-Authorization", "Range",       "Retry-After",         "Set-Cookie",        "TE",
    "Trailer",       "Transfer-Encoding",
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

/// The offset just past the empty line that ends the head, searched from `from`; 0 when
/// the head has not ended yet.
std::size_t head_end(std::string_view bytes, std::size_t from) {
    for (std::size_t lf = bytes.find('\n', from); lf != std::string_view::npos; lf = bytes.find('\n', lf + 1)) {
        if (lf + 1 < bytes.size() && bytes[lf + 1] == '\n') return lf + 2;
        if (lf + 2 < bytes.size() && bytes[lf + 1] == '\r' && bytes[lf + 2] == '\n') return lf + 3;
    }
    return 0;
}

/// Splits the head's lines one by one, each without its line end.
class Lines {
public:
    explicit Lines(std::string_view head) : rest_(head) {}
    std::string_view next() {
        const std::size_t lf = rest_.find('\n');
        std::string_view line = rest_.substr(0, lf);
        rest_.remove_prefix(lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }

private:
    std::string_view rest_;
};

HeadParse failed(Failure failure, std::string_view subject = {}) {
    HeadParse parse;
    parse.outcome = HeadParse::Outcome::failed;
    parse.failure = failure;
    parse.subject = subject;
    return parse;
}

/// The Content-Length value, or the way it is malformed.
std::optional<Failure> parse_length(std::string_view text, std::uint64_t& length) {
    if (text.empty()) return Failure::length_empty;
    length = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return i == 0 ? Failure::length_first_char : Failure::length_non_numeric;
        if (i == max_length_digits) return Failure::length_too_long;
        length = length * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    return std::nullopt;
}

bool names_forbidden_trailer(std::string_view list) {
    return std::any_of(forbidden_trailers.begin(), forbidden_trailers.end(),
                       [&](std::string_view forbidden) { return list_contains(list, forbidden); });
}

/// Fills in the body framing and the Expect flag from the headers; a failure when the
/// headers contradict themselves.
std::optional<HeadParse> read_framing(const Request& request, HeadParse& parse) {
    bool chunked = false;
    bool has_length = false;
    for (const Header& header : request.headers)
        if (ascii::iequals(header.name, "Transfer-Encoding") && !ascii::iequals(header.value, "identity")) chunked = true;
    for (const Header& header : request.headers) {
        if (ascii::iequals(header.name, "Content-Length")) {
            if (chunked) {  // ignored beside Transfer-Encoding, whatever it holds
                parse.body.length_beside_chunked = true;
                continue;
            }
            std::uint64_t length = 0;
            if (std::optional<Failure> malformed = parse_length(header.value, length)) return failed(*malformed);
            if (has_length && length != parse.body.length) return failed(Failure::length_conflict);
            has_length = true;
            parse.body.length = length;
        } else if (ascii::iequals(header.name, "Trailer") && names_forbidden_trailer(header.value)) {
            return failed(Failure::forbidden_trailer);
        } else if (ascii::iequals(header.name, "Expect") && ascii::iequals(header.value, "100-continue")) {
            parse.expects_continue = true;
        }
    }
    if (chunked) parse.body.kind = BodyFraming::Kind::chunked;
    else if (has_length) parse.body.kind = BodyFraming::Kind::length;
    return std::nullopt;
}

/// The length of the empty lines ("\r\n" or "\n") at the front of `bytes`.
std::size_t leading_empty_lines(std::string_view bytes) {
    std::size_t size = 0;
    for (;;) {
        if (bytes.substr(size).starts_with('\n')) size += 1;
        else if (bytes.substr(size).starts_with("\r\n")) size += 2;
        else return size;
    }
}

}  // namespace

HeadParse parse_head(std::span<char> buffered, Request& request) {
    const std::string_view bytes(buffered.data(), buffered.size());
    const std::size_t start = leading_empty_lines(bytes);
    const std::size_t end = head_end(bytes, start);
    if (end == 0) return {};

    request.headers.clear();
    request.body = {};
    Lines lines(bytes.substr(start, end - start));

    // "GET / HTTP/1.1": the method before the first space, the version after the last.
    const std::string_view request_line = lines.next();
    const std::size_t first_space = request_line.find(' ');
    if (first_space == 0 || first_space == std::string_view::npos) return failed(Failure::no_method, bytes);
    const std::size_t last_space = request_line.rfind(' ');
    request.method = request_line.substr(0, first_space);
    if (last_space == first_space) {  // "GET /": no version, so HTTP/1.0
        request.target = request_line.substr(first_space + 1);
        request.http11 = false;
    } else {
        request.target = request_line.substr(first_space + 1, last_space - first_space - 1);
        request.http11 = request_line.substr(last_space + 1) == "HTTP/1.1";
    }
    if (request.target.empty()) return failed(Failure::empty_target, bytes);

    // The folds, from the end of a value to where its continuation starts: "\r\n\t".
    std::vector<std::string_view> folds;  // stays empty, and so unallocated, for almost every head
    for (std::string_view line = lines.next(); !line.empty(); line = lines.next()) {
        if (is_blank(line.front())) {  // " more": continues the value of the line above
            if (request.headers.empty()) return failed(Failure::invalid_header_name);
            const std::string_view more = trim_blanks(line);
            if (more.empty()) continue;
            std::string_view& value = request.headers.back().value;
            if (value.empty()) {
                value = more;
            } else {
                const char* value_end = value.data() + value.size();
                folds.emplace_back(value_end, static_cast<std::size_t>(more.data() - value_end));
                value = std::string_view(value.data(), static_cast<std::size_t>(more.data() + more.size() - value.data()));
            }
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return failed(Failure::invalid_header_name);
        const std::string_view name = line.substr(0, colon);
        if (std::any_of(name.begin(), name.end(), is_blank)) return failed(Failure::invalid_header_key, name);
        request.headers.push_back({name, trim_blanks(line.substr(colon + 1))});
    }

    HeadParse parse;
    if (std::optional<HeadParse> contradiction = read_framing(request, parse)) return *contradiction;
    // Only now that the head stands is the buffer changed: "a\r\n b" becomes "a   b".
    for (const std::string_view fold : folds)
        std::fill_n(buffered.data() + (fold.data() - bytes.data()), fold.size(), ' ');
    parse.outcome = HeadParse::Outcome::complete;
    parse.size = end;
    return parse;
}

}  // namespace web::http
