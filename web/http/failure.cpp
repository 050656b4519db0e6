/*
 * Maps each parse failure to its HTTP status and answer text through one table indexed by the enum
 * value. A compile-time check ties the row order to the enum, so row_of is a plain array lookup.
 * failure_text frames the row's text by its Framing: plain rows stand alone, and form rows get a
 * multipart prefix. Head rows get a request-header prefix plus the buffered bytes' size and quoted
 * contents, and head rows also quote the subject right after the text.
 */
#include "web/http/failure.hpp"

#include <array>
#include <asio/error.hpp>

#include "web/http/quote.hpp"

namespace web::http {
namespace {

/// How a failure's own text is framed in the answer.
enum class Framing {
    plain,      ///< the text as it stands
    head,       ///< with the buffer size and contents; quotes `subject` after the text
    head_bare,  ///< with the buffer size and contents; the text alone
    form,       ///< after the multipart prefix
};

struct Row {
    Failure failure;
    int status;
    Framing framing;
    std::string_view text;
};

// Each row must sit at the index of its failure's enum value; the static_assert below checks that
// order.
constexpr std::array<Row, 27> rows{{
    {Failure::head_too_large, 431, Framing::plain, "Request Header Fields Too Large"},
    {Failure::timed_out, 408, Framing::plain, "Request Timeout"},
    {Failure::network, 502, Framing::plain, "Bad Gateway"},
    {Failure::body_too_large, 413, Framing::plain, "Request Entity Too Large"},
    {Failure::no_method, 400, Framing::head, "cannot find http request method in "},
    {Failure::empty_target, 400, Framing::head, "requestURI cannot be empty in "},
    {Failure::invalid_header_key, 400, Framing::head, "invalid header key "},
    {Failure::invalid_header_name, 400, Framing::head_bare, "invalid header name"},
    {Failure::length_empty, 400, Framing::head_bare, "cannot parse Content-Length: empty integer"},
    {Failure::length_first_char, 400, Framing::head_bare,
     "cannot parse Content-Length: unexpected first char found. Expecting 0-9"},
    {Failure::length_non_numeric, 400, Framing::head_bare, "cannot parse Content-Length: non-numeric chars found"},
    {Failure::length_too_long, 400, Framing::head_bare, "cannot parse Content-Length: too long int"},
    {Failure::length_conflict, 400, Framing::head_bare, "conflicting Content-Length values"},
    {Failure::forbidden_trailer, 400, Framing::head_bare, "contain forbidden trailer"},
    {Failure::head_eof, 400, Framing::head_bare, "EOF"},
    {Failure::body_eof, 400, Framing::plain, "unexpected EOF"},
    {Failure::chunk_size_empty, 400, Framing::plain, "empty hex number"},
    {Failure::chunk_size_too_large, 400, Framing::plain, "too large hex number"},
    {Failure::chunk_size_line_invalid, 400, Framing::plain, "invalid chunk size line"},
    {Failure::chunk_size_line_too_long, 400, Framing::plain, "too long chunk size line"},
    {Failure::chunk_crlf_missing, 400, Framing::plain, "cannot find crlf at the end of chunk"},
    {Failure::trailer_invalid, 400, Framing::plain, "invalid trailer line"},
    {Failure::trailer_too_large, 400, Framing::plain, "too large trailer"},
    {Failure::form_no_boundary, 400, Framing::form, "missing first boundary"},
    {Failure::form_boundary_line, 400, Framing::form, "malformed boundary line"},
    {Failure::form_part_header, 400, Framing::form, "malformed part header"},
    {Failure::form_unterminated, 400, Framing::form, "missing closing boundary"},
}};

// Evaluated at compile time, comparing every row's failure with its position.
constexpr bool rows_in_enum_order() {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (static_cast<std::size_t>(rows[i].failure) != i) return false;
    return true;
}
static_assert(rows_in_enum_order(), "one row per failure, in the order of the enum");

// Indexes without a bounds check, on the strength of the order proven above.
const Row& row_of(Failure failure) { return rows[static_cast<std::size_t>(failure)]; }

}  // namespace

// Only a timeout is told apart; any other read error counts as a network failure and is answered
// with 502.
Failure read_failure(const std::error_code& error) {
    return error == asio::error::timed_out ? Failure::timed_out : Failure::network;
}

int status_of(Failure failure) { return row_of(failure).status; }

// For no_method with subject "XYZ": the prefix, "cannot find http request method in ", the quoted
// subject, then ". Buffer size=" with the buffered size and the quoted buffer.
std::string failure_text(Failure failure, std::string_view subject, std::string_view buffered) {
    const Row& row = row_of(failure);
    std::string text(row.text);
    switch (row.framing) {
        // timed_out, for example, gives just "Request Timeout".
        case Framing::plain: return text;
        case Framing::form: return "cannot read multipart/form-data body: " + text;
        case Framing::head: text += quote_buffer(subject); break;
        // Falls through to the shared header framing without quoting the subject.
        case Framing::head_bare: break;
    }
    return "error when reading request headers: " + text + ". Buffer size=" + std::to_string(buffered.size()) +
           ", contents: " + quote_buffer(buffered);
}

}  // namespace web::http
