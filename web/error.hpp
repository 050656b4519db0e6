#pragma once

#include <optional>
#include <string>

namespace web {

namespace http {
class Response;
}

/// An error value: its text and, when it asks for one, the HTTP status to answer with.
struct Error {
    std::string text;
    int status = 0;  ///< 0: the error carries no status and is answered with 500
};

/// What a handler returns: nothing on success, else the error that ends the handler chain.
using Result = std::optional<Error>;

/// Writes the error answer: the error's status (500 when it has none), a plain-text
/// Content-Type and the error's text as the whole body. Headers set before it stay.
void write_error_answer(http::Response& response, const Error& error);

}  // namespace web
