#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "web/base/error.hpp"

namespace web::http {

/// A header that a handler set on a response.
struct HeaderField {
    std::string name;
    std::string value;
};

/// What the handler fills in for one request; the connection layer writes it out.
class Response {
public:
    int status = 200;
    std::string content_type;           ///< empty: no type was set
    std::vector<HeaderField> headers;   ///< other headers, in the order they were set

    /// Sets a header, replacing the value of an earlier one of the same name.
    void set_header(std::string_view name, std::string_view value);

    /// The body is a copy of these bytes.
    void set_body(std::string_view bytes);
    /// The body is what `write` appends to the response's own storage, written in place;
    /// when `write` returns false the response stays as it was.
    template <class Write>
    bool write_body(Write&& write) {
        const std::size_t kept = owned_.size();  // an earlier body, until the new one is whole
        if (!write(owned_)) {
            owned_.resize(kept);
            if (!constant_) body_ = owned_;
            return false;
        }
        owned_.erase(0, kept);
        body_ = owned_;
        constant_ = false;
        return true;
    }
    /// The body is these bytes themselves, which outlive the response (embedded files).
    void set_constant_body(std::string_view bytes);
    std::string_view body() const { return body_; }
    /// Whether the body was given by `set_constant_body`, so it may be sent where it lies.
    bool body_is_constant() const { return constant_; }

    /// Back to an empty 200 response, keeping allocated storage for the next request.
    void clear();

private:
    std::string owned_;
    std::string_view body_;
    bool constant_ = false;
};

/// Writes the Error answer: the error's status (500 when it has none), a plain-text
/// Content-Type and the error's text as the whole body. Headers set before it stay.
void write_error_answer(Response& response, const Error& error);

}  // namespace web::http
