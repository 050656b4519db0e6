#include "web/context.hpp"

namespace web {

Context::Context(const http::Request& request, http::Response& response, std::string_view peer_ip,
                 const Router& router, const Config& config)
    : request_(request), response_(response), peer_ip_(peer_ip), router_(router), config_(config),
      path_(request.target) {}

}  // namespace web

namespace web {

// Placeholder until the router lands.
Result Context::next() { return std::nullopt; }

}  // namespace web
