#pragma once

#include <string>
#include <system_error>
#include <string_view>

namespace web::http {

/// Why a request could not be read. Each is answered by the error translation with its
/// status and text, and the connection is closed.
enum class Failure {
    head_too_large,           ///< the head did not fit in the read buffer
    timed_out,                ///< TCP keep-alive found that the peer has gone
    network,                  ///< any other failed read
    body_too_large,           ///< the body exceeds the body limit
    // In the head:
    no_method,                ///< the request line has no space, or begins with one
    empty_target,             ///< nothing between the method and the version
    invalid_header_key,       ///< a header name holds a space or a tab
    invalid_header_name,      ///< a header line without a colon, or a continuation with nothing above
    length_empty,             ///< Content-Length: ""
    length_first_char,        ///< Content-Length: "x1"
    length_non_numeric,       ///< Content-Length: "1x"
    length_too_long,          ///< Content-Length with more digits than any body may have
    length_conflict,          ///< two Content-Length headers that differ
    forbidden_trailer,        ///< Trailer names a field that may not come after the body
    head_eof,                 ///< the connection ended in the middle of the head
    // In the body:
    body_eof,                 ///< the connection ended before the announced body had come
    chunk_size_empty,         ///< a chunk size line without a hex digit
    chunk_size_too_large,     ///< a chunk size of more than 15 hex digits
    chunk_size_line_invalid,  ///< "5x\r\n": neither an extension nor the line end after the size
    chunk_size_line_too_long, ///< a chunk size line longer than the read buffer
    chunk_crlf_missing,       ///< no CRLF after a chunk's data
    trailer_invalid,          ///< a trailer line without a colon
    trailer_too_large,        ///< the trailer lines do not fit in the read buffer
    form_no_boundary,         ///< a multipart form that never opens with its boundary
    form_boundary_line,       ///< a boundary followed by neither "--" nor the line end
    form_part_header,         ///< a part's header line without a colon
    form_unterminated,        ///< a multipart form without its closing boundary
};

/// The failure that a failed read stands for: a time-out, or another network failure.
Failure read_failure(const std::error_code& error);

/// The status that answers the failure: 431, 408, 502, 413 or 400.
int status_of(Failure failure);

/// The text of the answer. `subject` is what the reason quotes (the buffer, or a header
/// name); `buffered` is every byte of the request buffered so far, for head failures:
/// "error when reading request headers: invalid header name. Buffer size=3, contents: "a\n\n"".
std::string failure_text(Failure failure, std::string_view subject, std::string_view buffered);

}  // namespace web::http
