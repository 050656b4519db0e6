#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "web/base/brief_lock.hpp"
#include "web/base/error.hpp"
#include "web/base/file_tree.hpp"
#include "web/tmpl/program.hpp"
#include "web/tmpl/value.hpp"

namespace web::tmpl {

/// The HTML template engine: the templates of a file tree, parsed once, rendered with
/// contextual escaping. A template's name is its path less the extension ("index",
/// "admin/users"); actions stand between "{{" and "}}"; a layout places the page where it
/// calls `embed`.
class Engine {
public:
    /// An engine over the files of `templates` whose names end in `extension` (".html");
    /// nothing is read until `load`.
    Engine(FileTree templates, std::string extension);

    /// Reads and parses every template, once: a later call, or one after a failure, does
    /// nothing. The first failure ends the walk; the templates parsed before it stay.
    Result load();

    /// Appends `page` rendered with `binding` to `out`, inside `layouts` (the first the
    /// outermost) when there are any. Renders run one at a time. After a failure `out` may
    /// hold part of the page, so render into a buffer of your own.
    Result render(std::string& out, std::string_view page, const Binding& binding,
                  std::span<const std::string_view> layouts);

private:
    Result load_locked();
    const Template* find(std::string_view name) const;

    FileTree templates_;
    std::string extension_;
    BriefSharedLock lock_;
    bool loaded_ = false;
    std::map<std::string, std::unique_ptr<Template>, std::less<>> set_;
};

}  // namespace web::tmpl
