#pragma once

#include <string>
#include <string_view>

#include "web/base/file_tree.hpp"
#include "web/context.hpp"

namespace web {

/// Settings of the static-file handler; a setting left out keeps its default.
struct StaticSettings {
    FileTree tree;                      ///< the only source of answers, names without a leading "/"
    std::string prefix;                 ///< put in front of every looked-up path, "/" first ("static")
    std::string index = "/index.html";  ///< tried inside a directory
};

/// The static-file handler: answers GET and HEAD with the tree's files from memory, refuses
/// a directory with 403 "Forbidden", and passes on every other request, a missing file
/// with status 404.
Handler serve_static(StaticSettings settings);

/// The path sought for a request path: the mount path removed when it begins it (exact
/// case), "/" put in front when missing, then `prefix`, and trailing "/" removed.
/// ("/staticcss/main.css", "/static", "/static") gives "/static/css/main.css".
std::string static_path(std::string_view request_path, std::string_view mount, std::string_view prefix);

/// The Content-Type for a file name, by its extension with exact case, without a charset.
std::string_view content_type_for(std::string_view name);

}  // namespace web
