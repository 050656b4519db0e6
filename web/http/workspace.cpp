#include "web/http/workspace.hpp"

namespace web::http {
namespace {

/// Spare workspaces a loop keeps; past that a burst's workspaces are freed, so that idle
/// connections cost nothing after it.
constexpr std::size_t spare_workspaces = 64;

/// Header lines that a usual request has room for without allocating.
constexpr std::size_t usual_header_count = 32;

}  // namespace

asio::execution_context::id WorkspacePool::id;

Workspace::Workspace(std::size_t read_size, std::size_t write_size) : input(read_size), output(write_size) {
    request.headers.reserve(usual_header_count);
}

void Workspace::trim() {
    if (body.capacity() > input.capacity()) std::string().swap(body);
    if (head.capacity() > input.capacity()) std::string().swap(head);
    if (request.headers.capacity() > usual_header_count) {
        std::vector<Header>().swap(request.headers);
        request.headers.reserve(usual_header_count);
    }
}

WorkspacePool::Lease WorkspacePool::lease(std::size_t read_size, std::size_t write_size) {
    std::unique_ptr<Workspace> workspace;
    if (!free_.empty()) {
        workspace = std::move(free_.back());
        free_.pop_back();
    }
    if (!workspace || workspace->input.capacity() != read_size || workspace->output.capacity() != write_size)
        workspace = std::make_unique<Workspace>(read_size, write_size);
    return Lease(*this, std::move(workspace));
}

void WorkspacePool::give_back(std::unique_ptr<Workspace> workspace) {
    if (free_.size() >= spare_workspaces) return;
    workspace->input.clear();
    workspace->output.clear();
    workspace->response.clear();
    workspace->trim();
    free_.push_back(std::move(workspace));
}

}  // namespace web::http
