/*
 * Builds the per-request context and gives handlers two actions: passing the request on to the
 * router's next matching entry, and rendering a page through the configured template engine into
 * the response body.
 */
#include "web/context.hpp"

#include <string>

#include "web/config.hpp"
#include "web/methods.hpp"
#include "web/request_path.hpp"
#include "web/router.hpp"
#include "web/tmpl/engine.hpp"

namespace web {

// Members are initialised in declaration order, so path_ is already set when routing_key_ is
// derived from it.
Context::Context(const http::Request& request, http::Response& response, std::string_view peer_ip,
                 const Router& router, const Config& config)
    : request_(request), response_(response), peer_ip_(peer_ip), router_(router), config_(config),
      path_(request_path(request.target, request.header("Host"))), routing_key_(routing_key(path_)),
      method_index_(method_index(request.method)) {}

Result Context::next() { return router_.run_next(*this); }

Result Context::render(std::string_view page, const tmpl::Binding& binding, std::span<const std::string_view> layouts) {
    if (!config_.views) return Error{"failed to render: no template engine"};
    const std::string_view default_layout = config_.views_layout;
    // The span points at the local default_layout, which lives until the render below has
    // finished.
    if (layouts.empty() && !default_layout.empty()) layouts = std::span(&default_layout, 1);
    // Straight into the response's storage, which it keeps from one request to the next; a
    // failed render leaves the response as it was.
    Result failed;
    response_.write_body([&](std::string& out) {
        failed = config_.views->render(out, page, binding, layouts);
        return !failed;
    });
    if (failed) return Error{"failed to render: " + failed->text};
    // The content type is set only after a successful render, so a failed render leaves it
    // untouched.
    response_.content_type = "text/html; charset=utf-8";
    return std::nullopt;
}

}  // namespace web
