// What an idle keep-alive connection costs the server: 10000 of them, after one request
// each, in a server process of its own (both ends in one process would pass the open-file
// limit of 20000).
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_server.hpp"

namespace {

constexpr int idle_connections = 10000;
constexpr long budget_per_connection = 2048;  // bytes

/// The resident memory of process `pid`, in bytes.
long resident_bytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string key; status >> key;) {
        long kilobytes = 0;
        if (key == "Rss:" && status >> kilobytes) return kilobytes * 1024;
        status.ignore(1 << 20, '\n');
    }
    return -1;
}

/// A server in a child process, serving until the parent closes the pipe.
class ServerProcess {
public:
    ServerProcess() {
        int port_pipe[2], stop_pipe[2];
        if (::pipe(port_pipe) != 0 || ::pipe(stop_pipe) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(stop_pipe[1]);
            support::TestServer server(support::add_echo);
            const unsigned short port = server.port();
            (void)!::write(port_pipe[1], &port, sizeof port);
            char ignored;
            (void)!::read(stop_pipe[0], &ignored, 1);
            ::_exit(0);
        }
        ::close(stop_pipe[0]);
        stop_ = stop_pipe[1];
        if (::read(port_pipe[0], &port_, sizeof port_) != sizeof port_) port_ = 0;
        ::close(port_pipe[0]);
        ::close(port_pipe[1]);
    }
    ~ServerProcess() {
        ::close(stop_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    pid_t pid() const { return pid_; }
    unsigned short port() const { return port_; }

private:
    pid_t pid_ = -1;
    int stop_ = -1;
    unsigned short port_ = 0;
};

TEST(IdleMemory, KeepAliveConnectionsCostAtMost2KiBEach) {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < idle_connections + 100) GTEST_SKIP() << "open-file limit " << files.rlim_cur;

    const ServerProcess server;
    ASSERT_NE(server.port(), 0);
    const std::string request = "GET / HTTP/1.1\r\n\r\n";
    const std::size_t answer_size = echoed("GET / []").size() + 29 - 1;  // with a real date
    const auto open_served = [&] {
        auto client = std::make_unique<support::Client>(server.port());
        client->send(request);
        return client->receive(answer_size).size() == answer_size ? std::move(client) : nullptr;
    };
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(open_served());  // the loops, their pools and threads are made

    const long before = resident_bytes(server.pid());
    std::vector<std::unique_ptr<support::Client>> clients;
    for (int i = 0; i < idle_connections; ++i) {
        clients.push_back(open_served());
        ASSERT_TRUE(clients.back()) << "connection " << i;
    }
    const long after = resident_bytes(server.pid());
    const long per_connection = (after - before) / idle_connections;
    std::cout << "idle keep-alive connections: " << idle_connections << ", resident memory " << before / 1024
              << " KiB before, " << after / 1024 << " KiB after, " << per_connection << " bytes each\n";
    EXPECT_LE(per_connection, budget_per_connection);
}

}  // namespace
