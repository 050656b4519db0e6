#include "helpers.hpp"

// Placeholders until the template engine and the static files land.

std::shared_ptr<web::tmpl::Engine> TemplateEngine(const web::FileTree&) { return std::make_shared<web::tmpl::Engine>(); }

web::Handler GetStaticFs() {
    return [](web::Context& context) { return context.next(); };
}
