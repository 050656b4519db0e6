// Holds many idle keep-alive connections open on a server, each after one request, and
// reports the server's resident memory per connection.
//
//   idle_connections PORT PATH COUNT PID...
//
// The resident memory is summed over the given processes (a server's workers), read from
// /proc before the first connection and once all of them have had their answer.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

long resident_kib(const std::vector<int>& pids) {
    long total = 0;
    for (int pid : pids) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) total += std::atol(line.c_str() + 6);
    }
    return total;
}

int connect_to(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    return fd;
}

/// Sends one request and reads until the answer's head has come and some of its body.
bool one_request(int fd, const std::string& request) {
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return false;
    char buffer[65536];
    return recv(fd, buffer, sizeof buffer, 0) > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: idle_connections PORT PATH COUNT PID...\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const std::string request = std::string("GET ") + argv[2] + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const int count = std::atoi(argv[3]);
    std::vector<int> pids;
    for (int i = 4; i < argc; ++i) pids.push_back(std::atoi(argv[i]));

    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);

    const long before = resident_kib(pids);
    std::vector<int> fds;
    for (int i = 0; i < count; ++i) {
        fds.push_back(connect_to(port));
        if (!one_request(fds.back(), request)) {
            std::fprintf(stderr, "connection %d got no answer\n", i);
            return 1;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long after = resident_kib(pids);

    const int probe = connect_to(port);
    const bool answers = one_request(probe, request);
    std::printf("%d idle connections: %ld KiB -> %ld KiB resident, %.0f bytes per connection; %s\n", count, before,
                after, (after - before) * 1024.0 / count, answers ? "still answers" : "DOES NOT ANSWER");
    for (int fd : fds) close(fd);
    close(probe);
    return answers ? 0 : 1;
}
