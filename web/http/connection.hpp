#pragma once

#include <asio/ip/tcp.hpp>

namespace web {
class Server;
}

namespace web::http {

/// Serves one accepted connection on a task of its own, on the socket's event loop, until
/// it closes; refuses it with the overload answer when the server is at its limit.
void start_connection(asio::ip::tcp::socket socket, const Server& server);

}  // namespace web::http
