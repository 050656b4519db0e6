/*
 * Keeps the templates of a file tree, parsed into a map by name, and renders a page inside a chain
 * of layouts. Loading runs once under the exclusive lock, started either by `load` or by the first
 * `render`. `render` then finds the page under the shared lock. It holds the exclusive lock while
 * it resolves the layouts and executes the chain, so renders never overlap.
 */
#include "web/tmpl/engine.hpp"

#include <mutex>
#include <shared_mutex>
#include <vector>

#include "web/tmpl/output.hpp"
#include "web/tmpl/parser.hpp"
#include "web/tmpl/render.hpp"

namespace web::tmpl {

Engine::Engine(FileTree templates, std::string extension)
    : templates_(std::move(templates)), extension_(std::move(extension)) {}

Result Engine::load() {
    std::unique_lock exclusive(lock_);
    return load_locked();
}

Result Engine::load_locked() {
    if (loaded_) return std::nullopt;
    loaded_ = true;  // before anything is read: a failed load is never repeated
    Result failed;
    templates_.for_each_file([&](std::string_view path, std::string_view bytes) {
        // Once a file has failed, the rest are skipped. A path no longer than the extension, such
        // as ".html" itself, is never a template.
        if (failed || path.size() <= extension_.size() || !path.ends_with(extension_)) return;
        auto tmpl = std::make_unique<Template>();
        // "admin/users.html" with the extension ".html" gives the name "admin/users".
        tmpl->name = path.substr(0, path.size() - extension_.size());
        tmpl->source = bytes;
        tmpl->source.append(text_overread, '\0');
        failed = parse(*tmpl);
        if (!failed) set_.insert_or_assign(tmpl->name, std::move(tmpl));
    });
    return failed;
}

const Template* Engine::find(std::string_view name) const {
    const auto it = set_.find(name);
    return it == set_.end() ? nullptr : it->second.get();
}

Result Engine::render(std::string& out, std::string_view page, const Binding& binding,
                      std::span<const std::string_view> layouts) {
    {
        std::unique_lock exclusive(lock_);
        // Every render makes sure the load has run. After a failed first load, later renders go on
        // with the templates that were parsed before the failure.
        if (Result failed = load_locked()) return failed;
    }
    const Template* page_template = nullptr;
    {
        std::shared_lock shared(lock_);
        // The map changes only during the single load, so the pointer stays valid after the shared
        // lock is released.
        page_template = find(page);
    }
    if (page_template == nullptr) return Error{"render: template " + std::string(page) + " does not exist"};

    // One render at a time, for the whole of the layouts' and the page's run; the chain's
    // storage is taken before, so nothing is allocated while others wait.
    std::vector<const Template*> chain;
    chain.reserve(layouts.size() + 1);
    std::unique_lock exclusive(lock_);
    // Layouts "base" and "admin" with the page "users" give the chain base, admin, users, with the
    // outermost first.
    for (std::string_view layout : layouts) {
        const Template* layout_template = find(layout);
        if (layout_template == nullptr) return Error{"render: LayoutName " + std::string(layout) + " does not exist"};
        chain.push_back(layout_template);
    }
    chain.push_back(page_template);
    // The exclusive lock is held through execute and released on return, including the early
    // returns for a missing layout.
    return execute(chain, binding, out);
}

}  // namespace web::tmpl
