#pragma once

#include <optional>
#include <string>

namespace web {

/// An error value: its text and, when it asks for one, the HTTP status to answer with.
struct Error {
    std::string text;
    int status = 0;  ///< 0: the error carries no status and is answered with 500
};

/// The system's message for an error number, with a lower-case first letter:
/// "address already in use".
std::string system_message(int error_number);

/// What a handler returns: nothing on success, else the error that ends the handler chain.
using Result = std::optional<Error>;

}  // namespace web
