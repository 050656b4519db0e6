#include "web/router.hpp"

#include <utility>

#include "web/request_path.hpp"
#include "web/routing_error.hpp"

namespace web {

bool Router::Entry::matches(std::string_view routing_key) const {
    if (is_route) return routing_key == routing_path;
    // Middleware at "/" also takes the empty key of "//"; elsewhere a plain prefix counts,
    // so "/static" takes "/staticx" too.
    return routing_path == "/" || routing_key.starts_with(routing_path);
}

void Router::add(bool is_route, MethodSet methods, std::string_view path, Handler handler) {
    entries_.push_back({is_route, methods, std::string(path), routing_path(path), std::move(handler)});
}

void Router::use(std::string_view path, Handler handler) {
    add(false, MethodSet().set(), path, std::move(handler));
    handler_count_ += 1;
}

void Router::get(std::string_view path, Handler handler) {
    add(true, MethodSet().set(*method_index("HEAD")), path, handler);
    add(true, MethodSet().set(*method_index("GET")), path, std::move(handler));
    handler_count_ += 2;
}

void Router::dispatch(Context& context) const {
    http::Response& response = context.response();
    if (!context.method_index_) {
        // Answered before the chain, so no handler (and no request log) sees it.
        const Error error = invalid_method_error();
        response.status = error.status;
        response.set_body(error.text);
        return;
    }
    context.position_ = 0;
    context.route_matched_ = false;
    if (const Result result = run_next(context)) write_error_answer(response, *result);
}

Result Router::run_next(Context& context) const {
    while (context.position_ < entries_.size()) {
        const Entry& entry = entries_[context.position_++];
        if (!context.method_index_ || !entry.methods.test(*context.method_index_) ||
            !entry.matches(context.routing_key_))
            continue;
        if (entry.is_route) context.route_matched_ = true;
        // The caller's path comes back once this handler returns to it.
        const std::string_view caller_path = std::exchange(context.registered_path_, entry.path);
        Result result = entry.handler(context);
        context.registered_path_ = caller_path;
        return result;
    }
    return routing_error(context);
}

Error Router::routing_error(Context& context) const {
    if (!context.route_matched_) {
        // No route of the request's own method matched on the walk, so these are all others.
        MethodSet allowed;
        for (const Entry& entry : entries_)
            if (entry.is_route && entry.matches(context.routing_key_)) allowed |= entry.methods;
        if (allowed.any()) {
            context.response().set_header("Allow", method_list(allowed));
            return method_not_allowed_error();
        }
    }
    return not_found_error(context.method(), context.path());
}

}  // namespace web
