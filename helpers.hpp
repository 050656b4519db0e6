#pragma once

#include "web/file_tree.hpp"

/// The templates tree compiled into the executable; its root holds "templates/".
const web::FileTree& EmbeddedTemplates();
/// The static tree compiled into the executable; its root holds "static/".
const web::FileTree& EmbeddedStatic();
