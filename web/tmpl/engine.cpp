#include "web/tmpl/engine.hpp"

namespace web::tmpl {

Result Engine::load() { return std::nullopt; }

}  // namespace web::tmpl
