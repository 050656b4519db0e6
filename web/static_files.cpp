/*
 * Serves files from an in-memory FileTree. `serve_static` fixes the prefix once. Then, for each
 * GET or HEAD request, it maps the request path through `static_path`, finds the file or a
 * directory's index with `look_up`, and answers with the file's bytes and a type from
 * `content_type_for`. Other methods and missing files go on to the next handler.
 */
#include "web/static_files.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace web {
namespace {

struct ContentType {
    std::string_view extension;  ///< without the dot, exact case
    std::string_view type;
};

constexpr ContentType content_types[] = {
    {"css", "text/css"},         {"js", "text/javascript"},   {"html", "text/html"},
    {"json", "application/json"}, {"map", "application/json"}, {"txt", "text/plain"},
    {"svg", "image/svg+xml"},    {"png", "image/png"},        {"jpg", "image/jpeg"},
    {"gif", "image/gif"},        {"ico", "image/x-icon"},     {"woff2", "font/woff2"},
};

constexpr std::string_view unknown_type = "application/octet-stream";

/// A file found by name, or the index file that stands in for a directory.
struct Found {
    std::string name;
    FileTree::Entry entry;
};

// A directory whose index file is missing comes back as the directory itself, which the handler
// then refuses with 403. With the default index, "css" is tried as "css/index.html".
std::optional<Found> look_up(const StaticSettings& settings, std::string name) {
    const auto entry = settings.tree.open(name);
    if (!entry) return std::nullopt;
    if (entry->is_directory) {
        std::string index = name + settings.index;
        if (const auto file = settings.tree.open(index)) return Found{std::move(index), *file};
    }
    return Found{std::move(name), *entry};
}

}  // namespace

std::string static_path(std::string_view request_path, std::string_view mount, std::string_view prefix) {
    if (request_path.starts_with(mount)) request_path.remove_prefix(mount.size());
    std::string path(prefix);
    if (!request_path.starts_with('/')) path += '/';
    path += request_path;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string_view content_type_for(std::string_view name) {
    // With no '/', rfind gives npos, and npos + 1 wraps to 0, so the whole name is the base.
    // "css/main.css" gives "main.css" and then "text/css"; "a.CSS", "x." and "Makefile" all get
    // the unknown type.
    const std::string_view base = name.substr(name.rfind('/') + 1);
    const std::size_t dot = base.rfind('.');
    if (dot == std::string_view::npos) return unknown_type;
    const std::string_view extension = base.substr(dot + 1);
    const auto it = std::find_if(std::begin(content_types), std::end(content_types),
                                 [&](const ContentType& c) { return c.extension == extension; });
    return it != std::end(content_types) ? it->type : unknown_type;
}

Handler serve_static(StaticSettings settings) {
    // A prefix "static" becomes "/static" here, once, when the handler is created rather than on
    // every request.
    if (!settings.prefix.empty() && !settings.prefix.starts_with('/')) settings.prefix.insert(0, "/");
    return [settings = std::move(settings)](Context& context) -> Result {
        if (context.method() != "GET" && context.method() != "HEAD") return context.next();

        // The path always begins with "/"; the tree's names never do.
        const std::string path = static_path(context.path(), context.registered_path(), settings.prefix);
        const auto found = look_up(settings, path.substr(1));
        http::Response& response = context.response();
        if (!found) {
            response.status = 404;
            // The 404 status stays on the response for whatever handler runs next.
            return context.next();
        }
        if (found->entry.is_directory) return Error{"Forbidden", 403};

        // The body is the embedded bytes themselves; for HEAD they only give the length.
        response.status = 200;
        response.content_type = content_type_for(found->name);
        response.set_constant_body(found->entry.bytes);
        return std::nullopt;
    };
}

}  // namespace web
