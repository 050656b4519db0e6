#pragma once

#include "web/context.hpp"

namespace web {

/// Creates the request log: a handler that passes each request on and writes its line.
Handler make_request_log();

}  // namespace web
