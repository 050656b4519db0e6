#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "web/context.hpp"
#include "web/error.hpp"
#include "web/router.hpp"

namespace web {

namespace tmpl {
class Engine;
}

/// The server's settings, handed once to server creation and fixed from then on.
struct Config {
    std::shared_ptr<tmpl::Engine> views;   ///< template engine; loaded when the server is created
    std::string views_layout;              ///< layout of pages rendered without one of their own
    std::size_t body_limit = 4 * 1024 * 1024;
    std::size_t concurrency = 256 * 1024;  ///< connections served at once
    std::size_t read_buffer_size = 4096;   ///< also the limit of a request head
    std::size_t write_buffer_size = 4096;
};

/// The HTTP server: its configuration and handler chain, and the listening and serving.
class Server {
public:
    /// Creates the server; a template engine in the configuration is loaded here.
    explicit Server(Config config);

    /// Registers middleware for every path.
    void use(Handler handler) { router_.use("/", std::move(handler)); }
    /// Registers middleware at a path prefix.
    void use(std::string_view path, Handler handler) { router_.use(path, std::move(handler)); }
    /// Registers a route for HEAD and GET.
    void get(std::string_view path, Handler handler) { router_.get(path, std::move(handler)); }

    const Config& config() const { return config_; }
    const Router& router() const { return router_; }

private:
    Config config_;
    Router router_;
};

}  // namespace web
