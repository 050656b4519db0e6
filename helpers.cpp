#include "helpers.hpp"

#include "web/static_files.hpp"

// Placeholder until the template engine lands.

std::shared_ptr<web::tmpl::Engine> TemplateEngine(const web::FileTree&) { return std::make_shared<web::tmpl::Engine>(); }

web::Handler GetStaticFs() { return web::serve_static({.tree = EmbeddedStatic(), .prefix = "static"}); }
