/*
 * Runs a web server on the IPv4 loopback at an ephemeral port, with serve on its own thread from
 * construction to destruction, and gives tests a blocking client whose sends retry partial and
 * interrupted writes and whose receives stop at a deadline.
 */
#include "tests/support/test_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace support {

std::optional<int> ipv6_loopback_connect_error(unsigned short port) {
    const int client = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0) return std::nullopt;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_addr = in6addr_loopback;
    const int connected = ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int error_number = connected == 0 ? 0 : errno;
    ::close(client);
    // EADDRNOTAVAIL means there is no ::1 to try; any other error, a refusal included, is returned
    // as is.
    if (error_number == EADDRNOTAVAIL) return std::nullopt;
    return error_number;
}

TestServer::TestServer(const std::function<void(web::Server&)>& setup, web::Config config)
    : server_(std::move(config)) {
    if (setup) setup(server_);
    // Port 0 asks the system for a free port.
    if (web::Result error = server_.open("127.0.0.1:0")) throw std::runtime_error(error->text);
    // The thread starts only after open succeeded, so a throw above leaves no thread to join.
    accepting_ = std::thread([this] { server_.serve(); });
}

TestServer::~TestServer() {
    server_.stop();
    accepting_.join();
}

Client::Client(unsigned short port) {
    descriptor_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (descriptor_ < 0 || ::connect(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // errno is copied before close, which may overwrite it.
        const std::string reason = std::strerror(errno);
        if (descriptor_ >= 0) ::close(descriptor_);
        throw std::runtime_error("cannot connect to port " + std::to_string(port) + ": " + reason);
    }
}

Client::~Client() { ::close(descriptor_); }

bool Client::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes writing to a closed peer an error return instead of SIGPIPE, so send
        // reports false rather than ending the test process.
        const ssize_t sent = ::send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

std::string Client::receive(std::size_t max_bytes, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string received;
    char buffer[16384];
    while (received.size() < max_bytes && !peer_closed_) {
        // Each poll waits only for the time left, so interrupted or partial reads never stretch
        // the total past the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd ready{.fd = descriptor_, .events = POLLIN, .revents = 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) break;
        // Asking for no more than is still allowed keeps received within max_bytes.
        const ssize_t got = ::recv(descriptor_, buffer, std::min(sizeof buffer, max_bytes - received.size()), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            peer_closed_ = true;  // an orderly close, or a reset: either way nothing more comes
            break;
        }
        received.append(buffer, static_cast<std::size_t>(got));
    }
    return received;
}

void Client::shut_down_sending() { ::shutdown(descriptor_, SHUT_WR); }

std::string exchange(unsigned short port, std::string_view request, std::size_t max_bytes,
                     std::chrono::milliseconds timeout) {
    Client client(port);
    // A failed send is not checked; whatever arrives before close or timeout is returned, possibly
    // nothing.
    client.send(request);
    return client.receive(max_bytes, timeout);
}

}  // namespace support
