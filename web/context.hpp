#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "web/base/error.hpp"
#include "web/http/request.hpp"
#include "web/http/response.hpp"

namespace web {

class Context;
class Router;
struct Config;
namespace tmpl {
class Binding;
}

/// A handler of the chain: answers the request, or passes it on with `Context::next`.
using Handler = std::function<Result(Context&)>;

/// The per-request object that every handler receives: the request, the response being
/// filled in, the page render and the passing on. It lives for one request.
class Context {
public:
    Context(const http::Request& request, http::Response& response, std::string_view peer_ip,
            const Router& router, const Config& config);

    const http::Request& request() const { return request_; }
    std::string_view method() const { return request_.method; }
    /// The request path: the target up to '?' or '#', as sent (see `request_path`).
    std::string_view path() const { return path_; }
    /// The peer's IPv4 address in dotted decimal, without a port.
    std::string_view peer_ip() const { return peer_ip_; }
    http::Response& response() { return response_; }

    /// The path that the running handler was registered with ("/static").
    std::string_view registered_path() const { return registered_path_; }

    /// Runs the next matching handler of the chain and returns its result.
    Result next();

    /// Renders `page` with `binding` inside the layouts (the default layout when none is
    /// given) into the response as an HTML page.
    Result render(std::string_view page, const tmpl::Binding& binding, std::span<const std::string_view> layouts = {});

private:
    friend class Router;

    const http::Request& request_;
    http::Response& response_;
    std::string_view peer_ip_;
    const Router& router_;
    const Config& config_;
    std::string_view path_;
    std::string routing_key_;
    std::optional<std::size_t> method_index_;  ///< among the known methods; none for any other
    std::size_t position_ = 0;                 ///< entries before this one have been looked at
    std::string_view registered_path_;         ///< of the running handler's entry
    bool route_matched_ = false;
};

}  // namespace web
