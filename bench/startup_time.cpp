// Measures a server's start-up: from its exec to the first connection that gets an answer,
// over several runs, and reports the median and the 90th percentile.
//
//   startup_time [--cpus FIRST-LAST] PORT RUNS COMMAND...
//
// With --cpus the server runs on those CPUs only, pinned here rather than by taskset, whose
// own exec would be timed too.
// Each run forks and execs COMMAND (its output goes to /dev/null), then connects to
// 127.0.0.1:PORT again and again until a request for a static file has its status line;
// then the server is stopped with SIGTERM (SIGKILL if it lingers) and reaped.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto start_deadline = 5s;
constexpr auto stop_deadline = 2s;
constexpr auto retry_pause = 100us;
constexpr int answer_timeout_ms = 1000;
constexpr std::string_view request = "GET /static/css/main.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

int milliseconds_until(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long>(left, 0, answer_timeout_ms));
}

bool wait_for(int fd, short events, Clock::time_point deadline) {
    pollfd entry{fd, events, 0};
    return poll(&entry, 1, milliseconds_until(deadline)) == 1 && (entry.revents & events);
}

/// A connection to 127.0.0.1:PORT, or -1 if nothing accepts it by the deadline.
int connect_to(int port, Clock::time_point deadline) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        std::perror("socket");
        std::exit(1);
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On loopback a refusal comes at once; an accepted connect may still be in progress.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ||
        (errno == EINPROGRESS && wait_for(fd, POLLOUT, deadline))) {
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) return fd;
    }
    close(fd);
    return -1;
}

/// One attempt: connect, send the request, read the status line. True if it was a 200.
bool answered(int port, Clock::time_point deadline) {
    const int fd = connect_to(port, deadline);
    if (fd < 0) return false;
    bool ok = false;
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()) &&
        wait_for(fd, POLLIN, deadline)) {
        char head[16];
        const ssize_t got = recv(fd, head, sizeof head, 0);
        ok = got >= 12 && std::string_view(head, 12) == "HTTP/1.1 200";
    }
    close(fd);
    return ok;
}

/// The CPUs a server may run on; all when empty.
struct Cpus {
    int first = -1;
    int last = -1;
};

pid_t spawn(char** command, Cpus cpus) {
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        if (cpus.first >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (int cpu = cpus.first; cpu <= cpus.last; ++cpu) CPU_SET(cpu, &set);
            sched_setaffinity(0, sizeof set, &set);
        }
        execvp(command[0], command);
        _exit(127);
    }
    return pid;
}

bool exited_by(pid_t pid, Clock::time_point deadline) {
    while (Clock::now() < deadline) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

void stop(pid_t pid) {
    kill(pid, SIGTERM);
    if (exited_by(pid, Clock::now() + stop_deadline)) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

/// Milliseconds from exec to the first answer, or nothing if the server did not answer in time.
std::optional<double> one_start(int port, char** command, Cpus cpus) {
    const auto started = Clock::now();
    const auto deadline = started + start_deadline;
    const pid_t pid = spawn(command, cpus);
    std::optional<double> elapsed;
    while (Clock::now() < deadline) {
        if (answered(port, deadline)) {
            elapsed = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) return std::nullopt;  // it died before answering
        std::this_thread::sleep_for(retry_pause);
    }
    stop(pid);
    return elapsed;
}

double percentile(const std::vector<double>& sorted, double fraction) {
    const auto rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
    return sorted[std::max<size_t>(rank, 1) - 1];
}

}  // namespace

int main(int argc, char** argv) {
    Cpus cpus;
    bool cpus_valid = true;
    if (argc > 2 && std::string_view(argv[1]) == "--cpus") {
        cpus_valid = std::sscanf(argv[2], "%d-%d", &cpus.first, &cpus.last) == 2 && 0 <= cpus.first && cpus.first <= cpus.last;
        argv += 2;
        argc -= 2;
    }
    if (!cpus_valid || argc < 4 || std::atoi(argv[2]) < 1) {
        std::fprintf(stderr, "usage: startup_time [--cpus FIRST-LAST] PORT RUNS COMMAND...\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int runs = std::atoi(argv[2]);
    char** command = argv + 3;

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        // Whatever still listens (a previous run's straggler) would be timed instead.
        if (const int fd = connect_to(port, Clock::now() + 100ms); fd >= 0) {
            close(fd);
            std::fprintf(stderr, "port %d is taken before %s starts\n", port, command[0]);
            return 1;
        }
        const auto elapsed = one_start(port, command, cpus);
        if (!elapsed) {
            std::fprintf(stderr, "%s did not answer on port %d (run %d)\n", command[0], port, run + 1);
            return 1;
        }
        times.push_back(*elapsed);
    }
    std::sort(times.begin(), times.end());
    std::printf("%d starts: median %.2f ms, p90 %.2f ms\n", runs, percentile(times, 0.5), percentile(times, 0.9));
}
