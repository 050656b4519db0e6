#pragma once

#include "web/base/error.hpp"
#include "web/tmpl/program.hpp"

namespace web::tmpl {

/// Parses `tmpl.text()` into `tmpl.program`, deciding each action's escaping from where it
/// stands; an action that cannot be escaped safely there is an error.
Result parse(Template& tmpl);

}  // namespace web::tmpl
