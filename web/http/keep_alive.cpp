/*
 * Decides whether a connection closes after its response, from the request's version and its
 * Connection headers; an option counts when it is listed in any of several Connection headers.
 */
#include "web/http/keep_alive.hpp"

#include "web/base/ascii.hpp"
#include "web/http/tokens.hpp"

namespace web::http {
namespace {

/// Whether any Connection header lists `option`: "Connection: Upgrade, close".
bool has_connection_option(const Request& request, std::string_view option) {
    for (const Header& header : request.headers)
        if (ascii::iequals(header.name, "Connection") && list_contains(header.value, option)) return true;
    return false;
}

}  // namespace

bool closes_after(const Request& request) {
    if (has_connection_option(request, "close")) return true;
    // Close is checked first, so "close, keep-alive" still closes.
    return !request.http11 && !has_connection_option(request, "keep-alive");
}

}  // namespace web::http
