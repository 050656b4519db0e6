#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "web/http/failure.hpp"
#include "web/http/request.hpp"

namespace web::http {

/// How the body that follows a head is delimited.
struct BodyFraming {
    enum class Kind {
        none,     ///< no body
        length,   ///< exactly `length` bytes
        chunked,  ///< the chunked format
    };
    Kind kind = Kind::none;
    std::uint64_t length = 0;
    /// A Content-Length came beside the Transfer-Encoding: the framing a proxy in front of
    /// us may have read differently, so the connection closes after the response.
    bool length_beside_chunked = false;
};

/// What parsing the bytes buffered so far gave.
struct HeadParse {
    enum class Outcome {
        complete,   ///< `size` bytes hold the head, its empty line included
        need_more,  ///< the head has not ended yet
        failed,     ///< see `failure` and `subject`
    };
    Outcome outcome = Outcome::need_more;
    std::size_t size = 0;
    BodyFraming body;
    bool expects_continue = false;  ///< "Expect: 100-continue"
    Failure failure{};
    std::string_view subject;  ///< what the failure's text quotes
};

/// Parses the request head at the front of `buffered` into `request`, whose views then
/// point into `buffered`. Empty lines ahead of the request line are skipped, and count as
/// part of the head's `size`; folded header lines are joined in place by turning their
/// line breaks into spaces.
HeadParse parse_head(std::span<char> buffered, Request& request);

}  // namespace web::http
