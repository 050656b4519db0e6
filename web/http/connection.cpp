#include "web/http/connection.hpp"

namespace web::http {

// Placeholder until the connection layer lands: the connection is closed at once.
void start_connection(asio::ip::tcp::socket socket, const Server&) { socket.close(); }

}  // namespace web::http
