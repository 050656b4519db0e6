/*
 * Checks that set_socket_options turns on TCP_NODELAY and keep-alive probes on an accepted
 * loopback socket. Each option is read back from the kernel.
 */
#include "web/http/admit.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <gtest/gtest.h>

namespace {

TEST(SocketOptions, NoDelayAndKeepAliveProbes) {
    asio::io_context context;
    // Port 0 lets the system pick a free loopback port.
    asio::ip::tcp::acceptor acceptor(context, {asio::ip::address_v4::loopback(), 0});
    asio::ip::tcp::socket client(context);
    // The blocking connect completes against the listen backlog, so the accept that follows
    // returns at once.
    client.connect(acceptor.local_endpoint());
    asio::ip::tcp::socket accepted = acceptor.accept();
    web::http::set_socket_options(accepted);
    const auto option = [&](int level, int name) {
        // Starts at -1, so a failed getsockopt shows up as a mismatch.
        int value = -1;
        socklen_t size = sizeof value;
        ::getsockopt(accepted.native_handle(), level, name, &value, &size);
        return value;
    };
    EXPECT_EQ(option(IPPROTO_TCP, TCP_NODELAY), 1);
    EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
    // Probes start after 15 s idle, repeat every 15 s, and give up after 9 unanswered ones.
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPIDLE), 15);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPINTVL), 15);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPCNT), 9);
}

}  // namespace
