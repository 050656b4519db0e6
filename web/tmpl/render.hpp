#pragma once

#include <span>
#include <string>

#include "web/base/error.hpp"
#include "web/tmpl/program.hpp"
#include "web/tmpl/value.hpp"

namespace web::tmpl {

/// The text of a call of `embed` where nothing is there to embed: in the page itself.
inline constexpr std::string_view embed_unexpected = "layoutName called unexpectedly";

/// Runs `chain[0]` with `binding` into `out`; its `embed` runs `chain[1]` at that point,
/// and so on, the page last.
Result execute(std::span<const Template* const> chain, const Binding& binding, std::string& out);

}  // namespace web::tmpl
