/*
 * Builds the template engine over the "templates/" sub-tree of a tree, and the static-file handler
 * over the embedded static tree.
 */
#include "helpers.hpp"

#include <cstdlib>
#include <optional>

#include "web/base/log.hpp"
#include "web/static_files.hpp"

std::shared_ptr<web::tmpl::Engine> TemplateEngine(const web::FileTree& tree) {
    const std::optional<web::FileTree> templates = tree.sub("templates");
    if (!templates) {
        web::log::panic("sub templates: invalid name");
        // Without a templates sub-tree there is no engine to return, so the process stops here
        // with status 255.
        std::_Exit(255);  // at once, as after a panic: nothing else runs
    }
    return std::make_shared<web::tmpl::Engine>(*templates, ".html");
}

web::Handler GetStaticFs() { return web::serve_static({.tree = EmbeddedStatic(), .prefix = "static"}); }
