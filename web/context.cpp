#include "web/context.hpp"

#include "web/methods.hpp"
#include "web/request_path.hpp"
#include "web/router.hpp"

namespace web {

Context::Context(const http::Request& request, http::Response& response, std::string_view peer_ip,
                 const Router& router, const Config& config)
    : request_(request), response_(response), peer_ip_(peer_ip), router_(router), config_(config),
      path_(request_path(request.target, request.header("Host"))), routing_key_(routing_key(path_)),
      method_index_(method_index(request.method)) {}

Result Context::next() { return router_.run_next(*this); }

}  // namespace web
