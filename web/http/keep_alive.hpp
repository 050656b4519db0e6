#pragma once

#include "web/http/request.hpp"

namespace web::http {

/// Whether the connection closes after the response to `request`: an HTTP/1.1 request
/// asks so with the Connection option close, an older one unless it asks for keep-alive.
bool closes_after(const Request& request);

}  // namespace web::http
