#pragma once

#include <memory>

#include "web/base/file_tree.hpp"
#include "web/context.hpp"
#include "web/tmpl/engine.hpp"

/// The templates tree compiled into the executable; its root holds "templates/".
const web::FileTree& EmbeddedTemplates();
/// The static tree compiled into the executable; its root holds "static/".
const web::FileTree& EmbeddedStatic();

/// The template engine over the "templates/" sub-tree of `tree`, not loaded yet.
std::shared_ptr<web::tmpl::Engine> TemplateEngine(const web::FileTree& tree);

/// The static-file handler for the static tree, to be mounted at "/static".
web::Handler GetStaticFs();
