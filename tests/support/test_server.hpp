#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "tests/web/http/session_fixture.hpp"
#include "web/server.hpp"

/// Helpers for tests that talk to a server over loopback sockets.
namespace support {

using namespace std::chrono_literals;

/// Connects to `port` on the IPv6 loopback: 0 when it connects, else the error number;
/// nothing when this machine has no IPv6 loopback to try.
std::optional<int> ipv6_loopback_connect_error(unsigned short port);

/// Registers `echo` as the server's one handler.
inline void add_echo(web::Server& server) {
    server.use([](web::Context& context) -> web::Result {
        echo(context.request(), context.response());
        return std::nullopt;
    });
}

/// A server on 127.0.0.1 at an ephemeral port, serving on background threads from
/// construction until destruction.
class TestServer {
public:
    /// Creates the server from `config`, lets `setup` register its handlers, and serves.
    explicit TestServer(const std::function<void(web::Server&)>& setup = {}, web::Config config = {});
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;
    ~TestServer();

    unsigned short port() const { return server_.port(); }
    web::Server& server() { return server_; }

private:
    web::Server server_;
    std::thread accepting_;
};

/// A blocking loopback client; every wait is bounded by a time-out.
class Client {
public:
    /// Connects to 127.0.0.1 at `port`; throws when it cannot.
    explicit Client(unsigned short port);
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    ~Client();

    /// Sends all of `bytes`; false when the connection fails first.
    bool send(std::string_view bytes);
    /// Reads until the peer closes, `max_bytes` have come or `timeout` has passed.
    std::string receive(std::size_t max_bytes = SIZE_MAX, std::chrono::milliseconds timeout = 2s);
    /// Ends the sending side, as a client does that has nothing more to say.
    void shut_down_sending();
    /// Whether a `receive` has seen the peer close the connection.
    bool peer_closed() const { return peer_closed_; }

private:
    int descriptor_ = -1;
    bool peer_closed_ = false;
};

/// Connects, sends `request` and returns what comes back until the peer closes, `max_bytes`
/// have come or `timeout` has passed.
std::string exchange(unsigned short port, std::string_view request, std::size_t max_bytes = SIZE_MAX,
                     std::chrono::milliseconds timeout = 2s);

}  // namespace support
