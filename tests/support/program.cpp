/*
 * Starts an executable in a forked child with a rebuilt environment and its standard output and
 * error sent where the options ask, then lets a test poll that output, wait for the exit or send
 * signals. Memory files are read by offset, so reading never disturbs the child's writes. The
 * destructor kills and reaps a child that wait_for_exit has not reaped, then closes the memory
 * files.
 */
#include "tests/support/program.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

extern char** environ;

namespace support {
namespace {

std::string read_file(int file) {
    std::string text;
    char buffer[4096];
    // A negative descriptor, as for a stream sent elsewhere or a failed memfd_create, yields an
    // empty text.
    for (off_t offset = 0; file >= 0;) {
        const ssize_t got = ::pread(file, buffer, sizeof buffer, offset);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
    return text;
}

/// This environment with the options' changes, as "NAME=value" texts.
std::vector<std::string> environment_with(const Program::Options& options) {
    std::vector<std::string> result;
    // An entry counts as changed when it starts with an option's name and '=', so "PATH" matches
    // "PATH=x" but not "PATHS=x"; changed entries are dropped and only those with a value are
    // added back.
    auto changed = [&](std::string_view entry) {
        for (const auto& [name, value] : options.environment)
            if (entry.starts_with(name + "=")) return true;
        return false;
    };
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!changed(*entry)) result.emplace_back(*entry);
    for (const auto& [name, value] : options.environment)
        if (value) result.push_back(name + "=" + *value);
    return result;
}

/// The descriptor to put in place of standard output or error; -1 for none.
int prepare(Output output, int& memory_file) {
    switch (output) {
        case Output::memory_file:
            memory_file = ::memfd_create("program-output", MFD_CLOEXEC);
            return memory_file;
        case Output::closed:
            return -1;
        case Output::broken_pipe: {
            int ends[2];
            // With the reading end closed at once, the child's first write to this pipe raises
            // SIGPIPE or fails with EPIPE.
            if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
            ::close(ends[0]);
            return ends[1];
        }
    }
    return -1;
}

}  // namespace

Program::Program(const std::string& path, const Options& options) {
    std::vector<std::string> environment = environment_with(options);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    const int out = prepare(options.stdout_to, stdout_file_);
    const int err = prepare(options.stderr_to, stderr_file_);

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("cannot fork");
    if (pid_ == 0) {
        // Only async-signal-safe calls from here on.
        out >= 0 ? ::dup2(out, STDOUT_FILENO) : ::close(STDOUT_FILENO);
        err >= 0 ? ::dup2(err, STDERR_FILENO) : ::close(STDERR_FILENO);
        struct sigaction default_action{};
        default_action.sa_handler = SIG_DFL;
        // execve keeps ignored dispositions and the signal mask, so both are reset here rather
        // than inherited from the test process.
        for (int number = 1; number < NSIG; ++number) ::sigaction(number, &default_action, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (options.open_file_limit) {
            const rlimit limit{*options.open_file_limit, *options.open_file_limit};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
        ::execve(path.c_str(), argv, envp.data());
        ::_exit(127);
    }
    // The parent drops its copy of the broken pipe's writing end, since the child holds its own;
    // memory files stay open for reading.
    if (options.stdout_to == Output::broken_pipe) ::close(out);
    if (options.stderr_to == Output::broken_pipe) ::close(err);
}

Program::~Program() {
    if (!ended_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (int file : {stdout_file_, stderr_file_})
        if (file >= 0) ::close(file);
}

std::string Program::stdout_text() const { return read_file(stdout_file_); }

std::string Program::stderr_text() const { return read_file(stderr_file_); }

bool Program::wait_for_stdout(std::string_view text, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Rereads the whole output every 5 ms, so text split over several writes is found once all of
    // it arrives.
    while (stdout_text().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

std::optional<int> Program::wait_for_exit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        // WNOHANG returns 0 while the child runs; only a reaped child sets ended_, so the
        // destructor never kills a pid that may have been reused.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = true;
            return status;
        }
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
}

void Program::signal(int number) const { ::kill(pid_, number); }

bool wait_until_accepting(unsigned short port, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A fresh socket per attempt; success only shows that something accepts, and the
        // connection is closed at once.
        const bool connected = ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(client);
        if (connected) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
}

}  // namespace support
