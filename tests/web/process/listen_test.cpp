/*
 * Exercises the listening side on real loopback sockets. Listener::open reports failures as
 * "listen tcp4 <address>: ..." text, and accept_each hands each accepted descriptor to a callback
 * until shut_down makes accept fail. Separate tests cover empty hosts, IPv6 refusal, rebinding
 * over TIME_WAIT, backlog parsing and surviving descriptor exhaustion in a forked child.
 * EventLoops is checked for round-robin handout over threads of their own, and cpu_count for
 * following CPU affinity. Connection writes must fail without SIGPIPE, and TestServer must serve
 * requests through the loops.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <gtest/gtest.h>

#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "tests/support/test_server.hpp"
#include "web/process/event_loops.hpp"
#include "web/process/listener.hpp"

namespace {

using namespace std::chrono_literals;
using support::Client;

// A Result holds an error only on failure, so success reads as "no error" and can be compared as
// text.
std::string text_of(const web::Result& result) { return result ? result->text : "no error"; }

TEST(Listener, OpenFailuresNameTheAddressTheCallAndTheReason) {
    // The holder binds an ephemeral port and keeps it open, so the first case below collides with
    // it.
    web::Listener holder;
    ASSERT_FALSE(holder.open("127.0.0.1:0"));
    const std::string held = "127.0.0.1:" + std::to_string(holder.port());

    // Unparsable addresses give "listen tcp4 <address>: invalid address", and system-call failures
    // add the call and its reason. Only a numeric IPv4 host, or an empty one, with a port up to
    // 65535 is accepted; names and bracketed IPv6 are rejected.
    const struct {
        std::string address, error;
    } cases[] = {
        {held, "listen tcp4 " + held + ": bind: address already in use"},
        {"192.0.2.1:0", "listen tcp4 192.0.2.1:0: bind: cannot assign requested address"},  // not ours
        {"8000", "listen tcp4 8000: invalid address"},
        {":", "listen tcp4 :: invalid address"},
        {":65536", "listen tcp4 :65536: invalid address"},
        {":80x", "listen tcp4 :80x: invalid address"},
        {"localhost:0", "listen tcp4 localhost:0: invalid address"},
        {"[::1]:0", "listen tcp4 [::1]:0: invalid address"},
    };
    for (const auto& c : cases) {
        web::Listener listener;
        EXPECT_EQ(text_of(listener.open(c.address)), c.error) << c.address;
    }
}

TEST(Listener, ServerPutsFailedToListenInFront) {
    web::Listener holder;
    ASSERT_FALSE(holder.open("127.0.0.1:0"));
    // Server::open prefixes "failed to listen: " to the listener's own text.
    web::Server server({});
    EXPECT_EQ(text_of(server.open("127.0.0.1:" + std::to_string(holder.port()))),
              "failed to listen: listen tcp4 127.0.0.1:" + std::to_string(holder.port()) +
                  ": bind: address already in use");
}

TEST(Listener, HandsOffEachConnectionUntilShutDown) {
    web::Listener listener;
    ASSERT_FALSE(listener.open("127.0.0.1:0"));
    std::atomic<int> handed{0};
    web::Error ended;
    // accept_each blocks this thread and gives each callback ownership of the accepted descriptor.
    // It returns only with the error that ended accepting. ended is read only after join, so there
    // is no race.
    std::thread accepting([&] {
        ended = listener.accept_each([&](int descriptor) {
            ::send(descriptor, "hi", 2, MSG_NOSIGNAL);
            ::close(descriptor);
            ++handed;
        });
    });
    // exchange sends nothing and reads until the callback closes, so each of the three connections
    // yields "hi".
    for (int i = 0; i < 3; ++i) EXPECT_EQ(support::exchange(listener.port(), ""), "hi");
    listener.shut_down();
    accepting.join();
    EXPECT_EQ(handed, 3);
    // Once shut_down has been called, the blocked accept4 fails with EINVAL, and that is reported
    // as the ending error.
    EXPECT_EQ(ended.text, "accept tcp4 127.0.0.1:" + std::to_string(listener.port()) + ": accept4: invalid argument");
}

TEST(Listener, ListensOnEveryLocalAddressForAnEmptyHost) {
    web::Listener listener;
    // An empty host listens on every local address, so a client connecting over loopback succeeds.
    ASSERT_FALSE(listener.open(":0"));
    std::thread accepting([&] { listener.accept_each([](int descriptor) { ::close(descriptor); }); });
    EXPECT_NO_THROW(Client{listener.port()});
    listener.shut_down();
    accepting.join();
}

TEST(Listener, RefusesIpv6Clients) {
    web::Listener listener;
    ASSERT_FALSE(listener.open(":0"));
    // The helper yields no error number where the machine has no IPv6 loopback, and the test is
    // then skipped. The tcp4 listener must refuse ::1.
    const auto error_number = support::ipv6_loopback_connect_error(listener.port());
    if (!error_number) GTEST_SKIP() << "no IPv6 loopback here";
    EXPECT_EQ(*error_number, ECONNREFUSED);
}

// The side that closes first keeps the connection in TIME_WAIT; without address reuse
// the port could not be bound again for a minute.
TEST(Listener, RebindsAPortWhoseConnectionsLingerInTimeWait) {
    unsigned short port = 0;
    {
        // The inner scope destroys first, closing its socket before the port is bound again. The
        // server closes first, so it is the server side that lingers in TIME_WAIT.
        web::Listener first;
        ASSERT_FALSE(first.open("127.0.0.1:0"));
        port = first.port();
        std::thread accepting([&] { first.accept_each([](int descriptor) { ::close(descriptor); }); });
        Client client(port);
        client.receive();  // the server's close
        EXPECT_TRUE(client.peer_closed());
        first.shut_down();
        accepting.join();
    }
    web::Listener again;
    EXPECT_EQ(text_of(again.open("127.0.0.1:" + std::to_string(port))), "no error");
}

// The leading decimal digits count, and a trailing newline or junk after them is ignored. An empty
// text, zero, a sign, a leading space or a leading letter fall back to 128, and a value too big
// for int saturates to INT_MAX.
TEST(Listener, BacklogComesFromSomaxconn) {
    const struct {
        std::string_view text;
        int backlog;
    } cases[] = {
        {"4096\n", 4096}, {"511", 511},   {"0\n", 128},     {"", 128},
        {"x12", 128},     {"-5", 128},    {" 64", 128},     {"64 junk", 64},
        {"99999999999999999999999", INT_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(web::backlog_from(c.text), c.backlog) << c.text;
}

// Out of descriptors, the server waits and accepts again once some are free, instead of
// ending. The server side runs in a child process whose open-file limit is exhausted.
TEST(Listener, KeepsAcceptingAfterRunningOutOfDescriptors) {
    // port_pipe carries the child's port to the parent. release_pipe tells the child to free its
    // filler descriptors.
    int port_pipe[2], release_pipe[2];
    ASSERT_EQ(::pipe(port_pipe), 0);
    ASSERT_EQ(::pipe(release_pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        web::Listener listener;
        // Exit code 2 means open failed and 3 means accept_each returned. The parent only checks
        // that the child is still running.
        if (listener.open("127.0.0.1:0")) ::_exit(2);
        const unsigned short port = listener.port();
        ::write(port_pipe[1], &port, sizeof port);
        // The port is sent before the limit drops. /dev/null is then opened until open fails, so
        // accept finds no free descriptor for the queued connection.
        const rlimit low{64, 64};
        ::setrlimit(RLIMIT_NOFILE, &low);
        std::vector<int> fillers;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);
        // The releaser closes every filler once the parent writes a byte, and accept_each must
        // then pick up the waiting connection instead of having ended.
        std::thread releaser([&] {
            char byte;
            if (::read(release_pipe[0], &byte, 1) == 1)
                for (int fd : fillers) ::close(fd);
        });
        listener.accept_each([](int descriptor) {
            ::send(descriptor, "accepted", 8, MSG_NOSIGNAL);
            ::close(descriptor);
        });
        ::_exit(3);  // accepting ended
    }

    unsigned short port = 0;
    ASSERT_EQ(::read(port_pipe[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    {
        // The handshake completes in the kernel's backlog, but the child cannot accept it, so 500
        // ms pass with nothing received.
        Client client(port);  // the kernel queues it; the child cannot take it yet
        EXPECT_EQ(client.receive(8, 500ms), "");
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the server ended, status " << status;
        ASSERT_EQ(::write(release_pipe[1], "x", 1), 1);
        EXPECT_EQ(client.receive(8, 5s), "accepted");
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    for (int fd : {port_pipe[0], port_pipe[1], release_pipe[0], release_pipe[1]}) ::close(fd);
}

TEST(EventLoops, EachLoopRunsOnAThreadOfItsOwnInTurn) {
    // next() cycles through the three loops, so handouts 0 and 3, and 1 and 4, are the same
    // context.
    web::EventLoops loops(3);
    ASSERT_EQ(loops.size(), 3u);
    std::vector<asio::io_context*> order;
    for (int i = 0; i < 6; ++i) order.push_back(&loops.next());
    EXPECT_EQ(order[0], order[3]);
    EXPECT_EQ(order[1], order[4]);
    EXPECT_EQ(std::set(order.begin(), order.end()).size(), 3u);

    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> done{0};
    for (int i = 0; i < 3; ++i)
        asio::post(loops.next(), [&] {
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
            ++done;
        });
    // The loop polls for at most 500 × 10 ms before checking that three distinct threads, none of
    // them the test's, ran the tasks.
    for (int i = 0; i < 500 && done < 3; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(threads.size(), 3u);
    EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
}

TEST(EventLoops, AProcessPinnedToOneCpuGetsOneLoop) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    // The process is pinned to the first CPU in its current mask. cpu_count must then report 1, so
    // it follows affinity and not the machine's CPU total; the mask is restored afterwards.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(web::cpu_count(), 1u);
    sched_setaffinity(0, sizeof before, &before);
    EXPECT_EQ(web::cpu_count(), static_cast<unsigned>(CPU_COUNT(&before)));
}

// A client that resets its connection must cost only that connection, never the process:
// writes to client sockets must not raise SIGPIPE, whose default action would end it.
TEST(Connections, WritesToAGoneClientFailWithoutSigpipe) {
    // SIGPIPE is reset to its default action, so a raised signal would end the test process. The
    // previous action is kept and restored at the end.
    struct sigaction default_action{}, before{};
    default_action.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &default_action, &before);

    web::Listener listener;
    ASSERT_FALSE(listener.open("127.0.0.1:0"));
    int accepted = -1;
    // The callback keeps the descriptor and shuts the listener down, so accept_each returns after
    // the first connection and join completes inside the client's scope.
    std::thread accepting([&] { listener.accept_each([&](int descriptor) { accepted = descriptor, listener.shut_down(); }); });
    {
        Client client(listener.port());
        accepting.join();
    }  // closed with data unread on neither side: the next writes meet a reset
    asio::io_context context;
    // The asio socket takes the accepted descriptor and closes it when destroyed.
    asio::ip::tcp::socket socket(context, asio::ip::tcp::v4(), accepted);
    asio::error_code error;
    // The first writes may still fit in the socket buffer. The loop keeps writing 64 KiB chunks,
    // pausing 1 ms each time for up to 100 tries, until the reset surfaces as an error code
    // instead of a signal.
    for (int i = 0; i < 100 && !error; ++i) {
        asio::write(socket, asio::buffer(std::string(65536, 'x')), error);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(error == asio::error::broken_pipe || error == asio::error::connection_reset) << error.message();
    ::sigaction(SIGPIPE, &before, nullptr);
}

// Connections are spread over the event loops; each one is served there in full.
TEST(TestServer, ServesEachConnectionOnAnEventLoop) {
    // The setup function registers a GET /hello route on the server before it starts.
    support::TestServer server([](web::Server& s) {
        s.get("/hello", [](web::Context& context) -> web::Result {
            context.response().set_body("hello");
            return std::nullopt;
        });
    });
    // The loop makes twice as many connections as cpu_count. Each request says Connection: close,
    // so exchange reads until the server closes and gets the whole answer.
    for (unsigned i = 0; i < 2 * web::cpu_count(); ++i) {
        const std::string answer =
            support::exchange(server.port(), "GET /hello HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
        EXPECT_TRUE(answer.ends_with("\r\n\r\nhello")) << answer;
    }
}

}  // namespace
