#include "web/views.hpp"

#include <mutex>
#include <string>
#include <vector>

#include "web/context.hpp"
#include "web/server.hpp"

namespace web {
namespace {

/// Output buffers that keep their storage from one render to the next.
class BufferPool {
public:
    /// A buffer of the pool, given back, emptied, when it goes out of scope.
    class Lease {
    public:
        explicit Lease(BufferPool& pool) : pool_(pool), buffer_(pool.take()) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { pool_.give_back(std::move(buffer_)); }
        std::string& buffer() { return buffer_; }

    private:
        BufferPool& pool_;
        std::string buffer_;
    };

private:
    static constexpr std::size_t max_kept = 64;  ///< buffers kept for later renders

    std::string take() {
        std::lock_guard guard(lock_);
        if (free_.empty()) return {};
        std::string buffer = std::move(free_.back());
        free_.pop_back();
        return buffer;
    }

    void give_back(std::string buffer) {
        buffer.clear();
        std::lock_guard guard(lock_);
        if (free_.size() < max_kept) free_.push_back(std::move(buffer));
    }

    std::mutex lock_;
    std::vector<std::string> free_;
};

BufferPool output_buffers;

}  // namespace

Result render_page(http::Response& response, tmpl::Engine& engine, std::string_view page, const tmpl::Binding& binding,
                   std::span<const std::string_view> layouts, std::string_view default_layout) {
    if (layouts.empty() && !default_layout.empty()) layouts = std::span(&default_layout, 1);
    BufferPool::Lease output(output_buffers);
    if (Result failed = engine.render(output.buffer(), page, binding, layouts))
        return Error{"failed to render: " + failed->text};
    response.content_type = "text/html; charset=utf-8";
    response.set_body(output.buffer());
    return std::nullopt;
}

Result Context::render(std::string_view page, const tmpl::Binding& binding, std::span<const std::string_view> layouts) {
    if (!config_.views) return Error{"failed to render: no template engine"};
    return render_page(response_, *config_.views, page, binding, layouts, config_.views_layout);
}

}  // namespace web
