#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "web/base/error.hpp"
#include "web/config.hpp"
#include "web/context.hpp"
#include "web/http/connection_count.hpp"
#include "web/http/limits.hpp"
#include "web/router.hpp"

namespace web {

class EventLoops;
class Listener;

/// The HTTP server: its configuration and handler chain, and the listening and serving.
class Server {
public:
    /// Creates the server; a template engine in the configuration is loaded here, and a
    /// failure to load is written as a warning line.
    explicit Server(Config config);
    ~Server();

    /// Registers middleware for every path.
    void use(Handler handler) { router_.use("/", std::move(handler)); }
    /// Registers middleware at a path prefix.
    void use(std::string_view path, Handler handler) { router_.use(path, std::move(handler)); }
    /// Registers a route for HEAD and GET.
    void get(std::string_view path, Handler handler) { router_.get(path, std::move(handler)); }

    const Config& config() const { return config_; }
    const Router& router() const { return router_; }

    /// Opens the listening socket on `address` (":8000"), writes the start-up banner and
    /// serves. Returns only with the error that ends it, such as
    /// "failed to listen: listen tcp4 :8000: bind: address already in use".
    Error listen(std::string_view address);

    /// Opens the listening socket and starts the event loops, without a banner.
    Result open(std::string_view address);
    /// The port of the open listening socket.
    unsigned short port() const;
    /// Accepts connections on the open socket and hands each to an event loop; returns only
    /// with the failure that ends accepting.
    Error serve();
    /// Makes `serve` return, from another thread. Tests only: the program never stops.
    void stop();

private:
    /// The handler chain as the connection layer calls it, for each request read whole.
    struct Chain {
        const Router& router;
        const Config& config;
        void operator()(const http::Request& request, http::Response& response, std::string_view peer_ip) const;
    };

    Config config_;
    http::Limits limits_;  ///< from the configuration, for the connection layer
    Router router_;
    Chain chain_{router_, config_};
    http::ConnectionCount connections_;
    std::unique_ptr<Listener> listener_;
    std::unique_ptr<EventLoops> loops_;  // last: connections still on the loops use the rest
};

}  // namespace web
