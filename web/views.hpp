#pragma once

#include <span>
#include <string_view>

#include "web/error.hpp"
#include "web/http/response.hpp"
#include "web/tmpl/engine.hpp"
#include "web/tmpl/value.hpp"

namespace web {

/// Renders `page` with `binding` inside `layouts`, or inside `default_layout` when none
/// is given, into `response` as an HTML page. A failed render leaves the response as it
/// was and returns "failed to render: " and the engine's error.
Result render_page(http::Response& response, tmpl::Engine& engine, std::string_view page, const tmpl::Binding& binding,
                   std::span<const std::string_view> layouts, std::string_view default_layout);

}  // namespace web
