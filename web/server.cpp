/*
 * Connects the configuration, the router and the connection layer into a listening server.
 * `listen` first runs `open`, which binds the listener and starts event loops sized by
 * `cpu_count()`. It then writes the banner and runs `serve`. The accept loop in `serve` hands each
 * descriptor to the next event loop and to the connection layer, together with the shared limits,
 * connection count and chain. Each request that has been read whole comes back through `Chain`,
 * which builds a Context and dispatches it through the router.
 */
#include "web/server.hpp"

#include <unistd.h>

#include <asio/ip/tcp.hpp>

#include "web/base/log.hpp"
#include "web/http/admit.hpp"
#include "web/process/banner.hpp"
#include "web/process/event_loops.hpp"
#include "web/process/listener.hpp"
#include "web/process/open_files.hpp"
#include "web/tmpl/engine.hpp"

namespace web {
namespace {

// Before main: a server that promises 262144 connections needs every descriptor it may
// have, and standard output must stay standard output.
[[maybe_unused]] const bool descriptors_ready = (raise_open_file_limit(), reserve_standard_descriptors(), true);

}  // namespace

Server::Server(Config config)
    : config_(std::move(config)),
      limits_{.body_limit = config_.body_limit,
              .concurrency = config_.concurrency,
              .read_buffer_size = config_.read_buffer_size,
              .write_buffer_size = config_.write_buffer_size} {
    // Without a template engine there is nothing to load here, and a failed load only logs a
    // warning; the server is still built.
    if (!config_.views) return;
    if (Result error = config_.views->load()) log::warn("failed to load views: " + error->text);
}

Server::~Server() = default;

Error Server::listen(std::string_view address) {
    if (Result error = open(address)) return *error;
    banner::write(router_.handler_count(), port());
    return serve();
}

Result Server::open(std::string_view address) {
    auto listener = std::make_unique<Listener>();
    if (Result error = listener->open(address)) return Error{"failed to listen: " + error->text};
    // `listener_` is set only after a successful open, so `port`, `serve` and `stop` all need an
    // open that succeeded first.
    listener_ = std::move(listener);
    loops_ = std::make_unique<EventLoops>(cpu_count());
    return std::nullopt;
}

unsigned short Server::port() const { return listener_->port(); }

Error Server::serve() {
    return listener_->accept_each([this](int descriptor) {
        // Each accepted descriptor is wrapped as an IPv4 socket on whichever loop `next` returns,
        // so connections are spread over the loops.
        asio::ip::tcp::socket socket(loops_->next());
        asio::error_code error;
        socket.assign(asio::ip::tcp::v4(), descriptor, error);
        if (error) {
            ::close(descriptor);  // the loop cannot watch it: this connection only is lost
            return;
        }
        http::admit(std::move(socket), connections_, limits_, chain_);
    });
}

void Server::Chain::operator()(const http::Request& request, http::Response& response, std::string_view peer_ip) const {
    Context context(request, response, peer_ip, router, config);
    router.dispatch(context);
}

void Server::stop() { listener_->shut_down(); }

}  // namespace web
