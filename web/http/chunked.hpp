#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "web/http/failure.hpp"

namespace web::http {

/// Decodes a body in the chunked format piece by piece, as its bytes come in.
class ChunkedDecoder {
public:
    /// What one call made of the input.
    struct Step {
        enum class Outcome {
            need_more,  ///< give the rest of the input, and more bytes, to the next call
            done,       ///< the last chunk and the trailer lines have been read
            failed,     ///< see `failure`
        };
        Outcome outcome = Outcome::need_more;
        std::size_t consumed = 0;  ///< bytes of the input used up
        Failure failure{};
    };

    /// `body_limit`: the most data bytes accepted; `line_limit`: the longest chunk size line
    /// and the most trailer bytes, the room of the read buffer.
    ChunkedDecoder(std::uint64_t body_limit, std::size_t line_limit) : body_limit_(body_limit), line_limit_(line_limit) {}

    /// Decodes from the front of `input` and appends the data to `body`.
    Step decode(std::string_view input, std::string& body);

private:
    enum class State { size_line, data, data_end, trailer };

    State state_ = State::size_line;
    std::uint64_t body_limit_;
    std::size_t line_limit_;
    std::uint64_t received_ = 0;   ///< data bytes announced so far
    std::uint64_t remaining_ = 0;  ///< data bytes still to come in the current chunk
    std::size_t trailer_size_ = 0;
};

}  // namespace web::http
