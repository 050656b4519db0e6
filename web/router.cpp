#include "web/router.hpp"

namespace web {

// Placeholder until the router lands: registrations are counted, requests get 404.

void Router::use(std::string_view path, Handler handler) {
    entries_.push_back({false, "", std::string(path), std::string(path), std::move(handler)});
    handler_count_ += 1;
}

void Router::get(std::string_view path, Handler handler) {
    entries_.push_back({true, "HEAD", std::string(path), std::string(path), handler});
    entries_.push_back({true, "GET", std::string(path), std::string(path), std::move(handler)});
    handler_count_ += 2;
}

void Router::dispatch(Context& context) const { write_error_answer(context.response(), {"Not Found", 404}); }

}  // namespace web
