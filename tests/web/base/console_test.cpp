/*
 * Tests the console helpers: removing escape sequences from text, deciding whether standard output
 * shows colours, and writing a whole buffer to a descriptor. Two scope guards set up the
 * environment. ScopedVariable sets or removes an environment variable and puts back what was there
 * before. StdoutOnTerminal points standard output at a fresh pseudo-terminal and restores it when
 * the scope ends. The colour tests create these guards inside the loop, so each case starts from
 * its own TERM and NO_COLOR and leaves the process as it found it.
 */
#include "web/base/console.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace {

TEST(Console, StripColoursDropsEscapeSequencesOnly) {
    // Each case pairs raw input with what must remain. A sequence opened by ESC '[' runs through
    // the next letter or '@', or to the end of the input. ESC followed by any other byte drops
    // both bytes. Multibyte UTF-8 text passes through untouched.
    const struct {
        std::string_view text, plain;
    } cases[] = {
        {"plain text", "plain text"},
        {"\x1b[90m grey\x1b[0m", " grey"},
        {"\x1b[1;31mbold red", "bold red"},  // parameters up to the final letter
        {"a\x1b[@b", "ab"},                  // '@' ends a sequence too
        {"a\x1b[12", "a"},                   // unterminated: to the end
        {"a\x1bXb", "ab"},                   // ESC and any other byte
        {"a\x1b", "a"},
        {"\x1b\x1b[0mz", "[0mz"},            // the second ESC is the first one's other byte
        {"für │ ┌─┐", "für │ ┌─┐"},
    };
    // Streaming the input after the check names the failing case in the report.
    for (const auto& c : cases) EXPECT_EQ(web::console::strip_colours(c.text), c.plain) << c.text;
}

/// Sets or removes an environment variable for the scope.
class ScopedVariable {
public:
    // Copies the current value, if there is one, before changing it. The destructor can then tell
    // a variable that was unset (nullopt) from one set to an empty string.
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    // Restores the saved value, or removes the variable again. Guards for the same name must end
    // in reverse order of creation, which scope order gives.
    ~ScopedVariable() { set(old_); }

private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Only the pointer is kept, so the name must outlive the guard; the callers pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

/// Standard output on a pseudo-terminal for the scope.
class StdoutOnTerminal {
public:
    // Duplicates the real standard output first, so the destructor can put it back even when
    // opening the terminal fails.
    StdoutOnTerminal() : saved_(::dup(STDOUT_FILENO)) {
        // Flushes what stdio has buffered, so it reaches the real output and not the terminal once
        // descriptor 1 is swapped.
        std::fflush(stdout);
        // O_NOCTTY keeps the terminal from becoming the process's controlling terminal.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // grantpt and unlockpt must succeed before the slave named by ptsname can be opened. Any
        // failure leaves ok_ false and descriptor 1 unchanged.
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        const int slave = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave < 0) return;
        ::dup2(slave, STDOUT_FILENO);
        ::close(slave);
        // Set only after descriptor 1 refers to the slave, so ok() means output really goes to a
        // terminal.
        ok_ = true;
    }
    ~StdoutOnTerminal() {
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        if (master_ >= 0) ::close(master_);
    }
    bool ok() const { return ok_; }

private:
    int saved_;
    // Held open for the guard's lifetime, so the pseudo-terminal stays in place while standard
    // output points at its slave.
    int master_ = -1;
    bool ok_ = false;
};

TEST(Console, TerminalShowsColoursUnlessTermIsDumbOrNoColorIsOne) {
    const struct {
        std::optional<std::string> term, no_color;
        bool colours;
    } cases[] = {
        {"xterm-256color", std::nullopt, true}, {"dumb", std::nullopt, false}, {"xterm", "1", false},
        {"xterm", "0", true},                   {"xterm", "true", true},       {"xterm", "", true},
        {"dumber", std::nullopt, true},         {std::nullopt, std::nullopt, true},
    };
    StdoutOnTerminal terminal;
    // Where no pseudo-terminal can be opened, the test is skipped rather than failed.
    if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminal here";
    for (const auto& c : cases) {
        // Created inside the loop, so both variables are reset after every case; nullopt removes
        // the variable.
        ScopedVariable term("TERM", c.term);
        ScopedVariable no_color("NO_COLOR", c.no_color);
        EXPECT_EQ(web::console::stdout_has_colours(), c.colours)
            << "TERM " << c.term.value_or("unset") << ", NO_COLOR " << c.no_color.value_or("unset");
    }
}

TEST(Console, NoColoursWhenStdoutIsNoTerminal) {
    // TERM and NO_COLOR both allow colours here, so only the pipe on standard output can make the
    // answer false.
    ScopedVariable term("TERM", "xterm");
    ScopedVariable no_color("NO_COLOR", std::nullopt);
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    // The real standard output is saved and restored around the call, so the rest of the run still
    // writes to it.
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    const bool colours = web::console::stdout_has_colours();
    ::dup2(saved, STDOUT_FILENO);
    for (int fd : {saved, pipe_ends[0], pipe_ends[1]}) ::close(fd);
    EXPECT_FALSE(colours);
}

// Signals that interrupt a long write leave it partly done; the rest must follow.
TEST(Console, WriteAllGoesOnAfterInterruptedWrites) {
    // The empty handler keeps SIGALRM from ending the process. before holds the old action, which
    // is restored at the end.
    struct sigaction quiet{}, before{};
    quiet.sa_handler = [](int) {};
    ::sigaction(SIGALRM, &quiet, &before);  // no SA_RESTART: writes come back short or EINTR
    // Fires SIGALRM every millisecond, the first after one millisecond, so many signals land while
    // write_all is blocked.
    const itimerval every_millisecond{{0, 1000}, {0, 1000}};
    ::setitimer(ITIMER_REAL, &every_millisecond, nullptr);

    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    // One mebibyte is far more than the pipe takes at once, so the writer blocks and its writes
    // get interrupted.
    std::string sent(1 << 20, '\0');
    // Bytes vary with position, so lost, repeated or shifted data changes the received string.
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 + i / 251);
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        // Reads until end of file, which comes only after the writer closes its end. A -1 from an
        // interrupted read is skipped and the read is tried again.
        for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
            if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
            std::this_thread::sleep_for(std::chrono::microseconds(50));  // slow, so the writer waits
        }
    });
    // Must return only after every byte is written, despite short writes and EINTR from the timer.
    web::console::write_all(pipe_ends[1], sent);
    ::close(pipe_ends[1]);
    reader.join();
    ::close(pipe_ends[0]);

    // Stops the timer before restoring the old action, so no SIGALRM arrives after the quiet
    // handler is gone.
    const itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &before, nullptr);
    // Comparing inside EXPECT_TRUE keeps a failure report to the two sizes instead of printing
    // megabyte strings.
    EXPECT_TRUE(received == sent) << "received " << received.size() << " of " << sent.size() << " bytes";
}

}  // namespace
