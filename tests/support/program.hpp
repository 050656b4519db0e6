#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace support {

using namespace std::chrono_literals;

/// Where a started program's standard output or error goes.
enum class Output {
    memory_file,  ///< a file in memory that the test reads; never a terminal, never full
    closed,       ///< no descriptor at all
    broken_pipe,  ///< a pipe whose reading end is already gone
};

/// A real executable, started for a test with the default action for every signal; it is
/// killed, if still running, when the object goes.
class Program {
public:
    struct Options {
        /// Variables to set, or with no value to remove, in a copy of this environment.
        std::vector<std::pair<std::string, std::optional<std::string>>> environment = {};
        Output stdout_to = Output::memory_file;
        Output stderr_to = Output::memory_file;
        /// The soft and hard limit on open files, when the program gets one of its own.
        std::optional<unsigned> open_file_limit = {};
    };

    Program(const std::string& path, const Options& options);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program();

    pid_t pid() const { return pid_; }
    std::string stdout_text() const;
    std::string stderr_text() const;

    /// Waits until standard output holds `text`; false after `timeout`.
    bool wait_for_stdout(std::string_view text, std::chrono::milliseconds timeout = 5s) const;
    /// Waits for the program to end and returns its wait status; nothing after `timeout`.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout = 5s);
    /// Sends the signal to the program.
    void signal(int number) const;

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int stdout_file_ = -1;
    int stderr_file_ = -1;
};

/// Tries to connect to 127.0.0.1 at `port` until it succeeds; false after `timeout`.
bool wait_until_accepting(unsigned short port, std::chrono::milliseconds timeout = 5s);

}  // namespace support
