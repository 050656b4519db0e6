#pragma once

#include <asio/ip/tcp.hpp>
#include <optional>
#include <string>
#include <utility>

#include "web/http/connection_count.hpp"
#include "web/http/limits.hpp"
#include "web/http/session.hpp"

namespace web::http {

/// Writes the overload answer on `socket` and closes it, on a task of the socket's event loop.
void refuse(asio::ip::tcp::socket socket);

/// Switches Nagle's algorithm off and TCP keep-alive probes on.
void set_socket_options(asio::ip::tcp::socket& socket);

/// The peer's IPv4 address in dotted decimal; empty when the socket has none.
std::string peer_ip_of(const asio::ip::tcp::socket& socket);

/// Admits a connection accepted on the listening socket: with `limits.concurrency` being
/// served it is refused with the overload answer, else it is served by `handler` on its
/// socket's event loop until it closes (see `serve_connection`).
template <class Handler>
void admit(asio::ip::tcp::socket socket, ConnectionCount& count, const Limits& limits, const Handler& handler) {
    std::optional<ConnectionCount::Place> place = count.enter(limits.concurrency);
    if (!place) return refuse(std::move(socket));
    set_socket_options(socket);
    std::string peer_ip = peer_ip_of(socket);
    serve_connection(std::move(socket), std::move(peer_ip), limits, handler, std::move(place));
}

}  // namespace web::http
