/*
 * Decodes chunked request bodies incrementally: decode walks a state machine through the size
 * line, the chunk data, the line end after the data and the trailer lines, and resumes where the
 * previous call stopped. Each call reports how many input bytes it used, so the caller drops them
 * and passes the unused tail plus newly read bytes to the next call. Limits on the total data and
 * on line and trailer size turn oversized input into a Failure rather than unbounded buffering.
 */
#include "web/http/chunked.hpp"

#include <algorithm>
#include <optional>

#include "web/http/tokens.hpp"

namespace web::http {
namespace {

/// More hex digits than any chunk size may have.
constexpr std::size_t max_size_digits = 15;

std::optional<unsigned> hex_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

/// The size of a chunk size line such as "1a;name=value" (without its line end).
std::optional<Failure> parse_size_line(std::string_view line, std::uint64_t& size) {
    std::size_t digits = 0;
    size = 0;
    for (; digits < line.size(); ++digits) {
        const std::optional<unsigned> value = hex_value(line[digits]);
        if (!value) break;
        // A sixteenth digit fails before it is added, so the size holds at most 15 hex digits (60
        // bits) and size * 16 cannot overflow the 64-bit value.
        if (digits == max_size_digits) return Failure::chunk_size_too_large;
        size = size * 16 + *value;
    }
    // A line such as ";ext" or an empty line has no digits and fails here; "1a;x" parses as 26.
    if (digits == 0) return Failure::chunk_size_empty;
    const std::string_view rest = trim_blanks(line.substr(digits));
    // After the digits and trimmed blanks, only an extension may follow: "1a x" fails.
    if (!rest.empty() && rest.front() != ';') return Failure::chunk_size_line_invalid;
    return std::nullopt;  // chunk extensions mean nothing to us
}

/// The size of the line at the front of `rest` with its line feed at `lf`; when that has
/// not come, the least it can be.
std::size_t line_size(std::string_view rest, std::size_t lf) { return lf == std::string_view::npos ? rest.size() + 1 : lf + 1; }

// Drops one trailing CR, so both CRLF and bare LF line ends are accepted.
std::string_view without_cr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

ChunkedDecoder::Step ChunkedDecoder::decode(std::string_view input, std::string& body) {
    Step step;
    // A failure returns the step with the bytes consumed so far.
    const auto fail = [&](Failure failure) {
        step.outcome = Step::Outcome::failed;
        step.failure = failure;
        return step;
    };
    for (;;) {
        // Recomputed on every turn because consumed grows as each state uses input.
        const std::string_view rest = input.substr(step.consumed);
        switch (state_) {
            case State::size_line: {
                const std::size_t lf = rest.find('\n');
                // A line must fit in the read buffer, however its bytes came.
                if (line_size(rest, lf) > line_limit_) return fail(Failure::chunk_size_line_too_long);
                // With no line feed yet, nothing of the line is consumed, so the next call sees
                // the whole line again.
                if (lf == std::string_view::npos) return step;
                std::uint64_t size = 0;
                if (std::optional<Failure> malformed = parse_size_line(without_cr(rest.substr(0, lf)), size))
                    return fail(*malformed);
                step.consumed += lf + 1;
                if (size == 0) {
                    state_ = State::trailer;
                } else if (size > body_limit_ - received_) {
                    return fail(Failure::body_too_large);
                } else {
                    received_ += size;
                    remaining_ = size;
                    state_ = State::data;
                }
                break;
            }
            case State::data: {
                // With 10 bytes remaining and 4 available, takes 4 and leaves 6; the next turn
                // finds the input empty and asks for more.
                const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, rest.size()));
                if (take == 0) return step;
                body.append(rest.substr(0, take));
                step.consumed += take;
                remaining_ -= take;
                if (remaining_ == 0) state_ = State::data_end;
                break;
            }
            case State::data_end: {
                // A lone "\r" may be the start of a CRLF, so the decoder waits rather than
                // failing.
                if (rest.empty() || rest == "\r") return step;
                const std::size_t line_end = rest.starts_with('\n') ? 1 : rest.starts_with("\r\n") ? 2 : 0;
                if (line_end == 0) return fail(Failure::chunk_crlf_missing);
                step.consumed += line_end;
                state_ = State::size_line;
                break;
            }
            case State::trailer: {
                const std::size_t lf = rest.find('\n');
                // trailer_size_ accumulates across lines and calls, so the whole trailer section
                // is held to line_limit_.
                if (trailer_size_ + line_size(rest, lf) > line_limit_) return fail(Failure::trailer_too_large);
                if (lf == std::string_view::npos) return step;
                trailer_size_ += lf + 1;
                const std::string_view line = without_cr(rest.substr(0, lf));
                step.consumed += lf + 1;
                // The empty line ends the body; consumption stops right after it, so the bytes of
                // any following request stay in the input.
                if (line.empty()) {
                    step.outcome = Step::Outcome::done;
                    return step;
                }
                // A trailer line only needs a colon; its content is not kept.
                if (line.find(':') == std::string_view::npos) return fail(Failure::trailer_invalid);
                break;
            }
        }
    }
}

}  // namespace web::http
