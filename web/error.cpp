/*
 * Fills a response with an error's answer: its status, a plain-text type and its text as body.
 */
#include "web/error.hpp"

#include "web/http/response.hpp"

namespace web {

void write_error_answer(http::Response& response, const Error& error) {
    response.status = error.status != 0 ? error.status : 500;
    response.content_type = "text/plain; charset=utf-8";
    response.set_body(error.text);
}

}  // namespace web
