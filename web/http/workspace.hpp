#pragma once

#include <asio/execution_context.hpp>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "web/http/output_queue.hpp"
#include "web/http/read_buffer.hpp"
#include "web/http/request.hpp"
#include "web/http/response.hpp"

namespace web::http {

/// What a connection needs while a request is in flight: its buffers, the request and the
/// response. A connection that waits idle holds none; it borrows one from its event
/// loop's pool when bytes come.
struct Workspace {
    Workspace(std::size_t read_size, std::size_t write_size);

    ReadBuffer input;
    OutputQueue output;
    Request request;
    Response response;
    std::string body;  ///< a body that does not fit in the read buffer, or a chunked one
    std::string head;  ///< the head of a chunked request, moved out of the read buffer's way

    /// Drops storage that grew past what a usual request needs.
    void trim();
};

/// The workspaces of one event loop that no connection borrows. The loop's thread alone
/// uses it, so it takes no lock; it lives as long as the loop, the connections on it too.
class WorkspacePool : public asio::execution_context::service {
public:
    static asio::execution_context::id id;

    /// A borrowed workspace, given back when the lease ends.
    class Lease {
    public:
        Lease(WorkspacePool& pool, std::unique_ptr<Workspace> workspace) : pool_(pool), workspace_(std::move(workspace)) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { pool_.give_back(std::move(workspace_)); }
        Workspace& operator*() const { return *workspace_; }

    private:
        WorkspacePool& pool_;
        std::unique_ptr<Workspace> workspace_;
    };

    explicit WorkspacePool(asio::execution_context& context) : service(context) {}

    /// A workspace with buffers of these sizes, empty and ready.
    Lease lease(std::size_t read_size, std::size_t write_size);

private:
    void shutdown() override {}
    void give_back(std::unique_ptr<Workspace> workspace);

    std::vector<std::unique_ptr<Workspace>> free_;
};

}  // namespace web::http
