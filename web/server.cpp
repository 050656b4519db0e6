#include "web/server.hpp"

#include "web/tmpl/engine.hpp"

namespace web {

Server::Server(Config config) : config_(std::move(config)) {
    if (config_.views) config_.views->load();
}

}  // namespace web
