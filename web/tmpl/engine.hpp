#pragma once

#include "web/error.hpp"

namespace web::tmpl {

/// The HTML template engine (placeholder until the engine lands).
class Engine {
public:
    /// Reads and parses every template once.
    Result load();
};

}  // namespace web::tmpl
