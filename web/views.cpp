/*
 * Renders a template page as an HTML response body; Context::render feeds it the configured engine
 * and default layout.
 */
#include "web/views.hpp"

#include <string>

#include "web/context.hpp"
#include "web/server.hpp"

namespace web {

Result render_page(http::Response& response, tmpl::Engine& engine, std::string_view page, const tmpl::Binding& binding,
                   std::span<const std::string_view> layouts, std::string_view default_layout) {
    // The default layout becomes a one-element span over this parameter, which stays valid for the
    // whole call.
    if (layouts.empty() && !default_layout.empty()) layouts = std::span(&default_layout, 1);
    // Straight into the response's storage, which it keeps from one request to the next.
    Result failed;
    response.write_body([&](std::string& out) {
        failed = engine.render(out, page, binding, layouts);
        // Returning false tells write_body the render failed; the engine's error itself is kept in
        // failed.
        return !failed;
    });
    if (failed) return Error{"failed to render: " + failed->text};
    response.content_type = "text/html; charset=utf-8";
    return std::nullopt;
}

Result Context::render(std::string_view page, const tmpl::Binding& binding, std::span<const std::string_view> layouts) {
    // Without an engine the response is never touched.
    if (!config_.views) return Error{"failed to render: no template engine"};
    return render_page(response_, *config_.views, page, binding, layouts, config_.views_layout);
}

}  // namespace web
