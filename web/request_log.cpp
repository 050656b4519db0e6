#include "web/request_log.hpp"

namespace web {

// Placeholder until the request log lands.
Handler make_request_log() {
    return [](Context& context) { return context.next(); };
}

}  // namespace web
