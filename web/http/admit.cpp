#include "web/http/admit.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <array>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <string>

#include "web/http/date.hpp"
#include "web/http/serialize.hpp"

namespace web::http {
namespace {

/// TCP keep-alive: the first probe after 15 s of silence, then every 15 s, 9 at most, so
/// that a connection whose peer has gone is found and closed.
constexpr std::array<std::pair<int, int>, 3> keep_alive_settings{{
    {TCP_KEEPIDLE, 15},
    {TCP_KEEPINTVL, 15},
    {TCP_KEEPCNT, 9},
}};

asio::awaitable<void> write_overload_answer(asio::ip::tcp::socket socket) {
    const std::string answer = overload_answer(as_text(current_date()));
    co_await asio::async_write(socket, asio::buffer(answer), as_values);
}

}  // namespace

void refuse(asio::ip::tcp::socket socket) {
    const auto executor = socket.get_executor();
    asio::co_spawn(executor, write_overload_answer(std::move(socket)), asio::detached);
}

void set_socket_options(asio::ip::tcp::socket& socket) {
    asio::error_code ignored;  // a socket without them still serves
    socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    socket.set_option(asio::socket_base::keep_alive(true), ignored);
    for (const auto& [option, value] : keep_alive_settings)
        ::setsockopt(socket.native_handle(), IPPROTO_TCP, option, &value, sizeof value);
}

std::string peer_ip_of(const asio::ip::tcp::socket& socket) {
    asio::error_code error;
    const asio::ip::tcp::endpoint peer = socket.remote_endpoint(error);
    return error ? std::string() : peer.address().to_string();
}

}  // namespace web::http
