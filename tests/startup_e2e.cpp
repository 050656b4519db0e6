/*
 * Starts the built server program as a child process and checks it from outside: the banner it
 * writes on start, how it fails when its port is taken, how an environment marker hides the
 * banner, which clients it refuses, how signals and a broken or closed output end or spare it, and
 * how it recovers after running out of descriptors. Each test starts the program with its default
 * settings, so it listens on port 8000 and needs that port free of other processes. The child's
 * output is collected by `Program`, and most tests wait for the banner's last character before
 * acting, so the server is known to be up.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <regex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program.hpp"
#include "tests/support/test_server.hpp"
#include "web/process/banner.hpp"
#include "web/process/listener.hpp"

namespace {

using namespace std::chrono_literals;
using support::Output;
using support::Program;

// The port the program binds without options, as the banner below shows; the tests connect here
// and the port-held test occupies it.
constexpr unsigned short port = 8000;
// The bottom-right corner of the banner box, written last, so seeing it means the whole box is
// out.
const std::string banner_end = "┘";

// The executable's path comes from the build, through a macro.
Program start(Program::Options options = {}) { return Program(TELLAVINADE_EXECUTABLE, options); }

// The box's inner width: every line between the borders holds 51 characters, as "Tellaweb v1.0"
// with 19 spaces on each side shows.
std::string rule() {
    std::string r;
    for (int i = 0; i < 51; ++i) r += "─";
    return r;
}

TEST(Startup, BannerOnAFileIsPlainTenLinesForThisProcess) {
    Program program = start();
    ASSERT_TRUE(program.wait_for_stdout(banner_end)) << program.stderr_text();
    const std::string pid = std::to_string(program.pid());
    // The PID line pads with dots so the right border stays aligned: 31 characters of text before
    // the dots, then 18 minus the PID's digit count in dots, a space and the PID, give 51; a
    // 4-digit PID gets 14 dots.
    const std::string expected = "\n"
                                 " ┌" + rule() + "┐ \n" +
                                 " │                   Tellaweb v1.0                   │ \n"
                                 " │               http://127.0.0.1:8000               │ \n"
                                 " │       (bound on host 0.0.0.0 and port 8000)       │ \n"
                                 " │                                                   │ \n"
                                 " │ Handlers ............. 6  Processes ........... 1 │ \n"
                                 " │ Prefork ....... Disabled  PID " + std::string(18 - pid.size(), '.') + " " + pid +
                                 " │ \n"
                                 " └" + rule() + "┘ \n"
                                 "\n";
    // A client's request would add its log line after the banner, never before it.
    EXPECT_EQ(program.stdout_text().substr(0, expected.size()), expected);
    // The banner goes to standard output only; nothing may reach standard error on a clean start.
    EXPECT_EQ(program.stderr_text(), "");
}

TEST(Startup, PortHeldGivesOneFatalLineAndExitStatusOne) {
    // `open` returns an empty value on success, so the holder keeps port 8000 bound for the whole
    // test.
    web::Listener holder;
    ASSERT_FALSE(holder.open(":8000"));
    Program program = start();
    const std::optional<int> status = program.wait_for_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "wait status " << *status;
    EXPECT_EQ(program.stdout_text(), "");
    const std::string errors = program.stderr_text();
    // `regex_match` must match the whole of standard error, so it proves exactly one line: a
    // timestamp with microseconds, a source location, then the fatal text with the system's bind
    // error.
    EXPECT_TRUE(std::regex_match(errors, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{6} main\.cpp:\d+: )"
                                                    R"(\[Fatal\] failed to listen: listen tcp4 :8000: bind: )"
                                                    "address already in use\n")))
        << errors;
}

// Only exactly "1" marks a pre-forked child: it serves, but writes no banner.
TEST(Startup, PreforkedChildMarkerOneServesWithoutBanner) {
    const struct {
        std::optional<std::string> value;
        bool banner;
    } cases[] = {{"1", false}, {"true", true}, {"01", true}, {"", true}};
    for (const auto& c : cases) {
        // Each case sets the marker variable to a different value; "true", "01" and the empty
        // string all count as absent.
        Program program = start({.environment = {{std::string(web::banner::preforked_child_marker), c.value}}});
        // The empty-output check below is made only after the child accepts connections, not while
        // it is still starting.
        ASSERT_TRUE(support::wait_until_accepting(port)) << *c.value;
        if (c.banner) {
            EXPECT_TRUE(program.wait_for_stdout(banner_end)) << *c.value;
        } else {
            EXPECT_EQ(program.stdout_text(), "") << *c.value;
        }
    }
}

/// Whether a connection with this local port lingers in TIME_WAIT.
bool lingers_in_time_wait(unsigned short local_port) {
    // The kernel's table of IPv4 TCP sockets; each line holds a slot, the local and remote address
    // as hex IP:port, and the state.
    std::ifstream table("/proc/net/tcp");
    char wanted[8];
    // The port in four upper-case hex digits after a colon, as the table writes it: 8000 becomes
    // ":1F40".
    std::snprintf(wanted, sizeof wanted, ":%04X", local_port);
    std::string line;
    std::getline(table, line);  // the heading
    for (std::string slot, local, remote, state; table >> slot >> local >> remote >> state;) {
        // State 06 is TIME_WAIT in the kernel's TCP state numbering.
        if (local.ends_with(wanted) && state == "06") return true;
        // Skips the rest of the line, so the next read starts at the next slot.
        std::getline(table, line);
    }
    return false;
}

// A connection on port 8000 whose server side closed first lingers in TIME_WAIT, as after
// a previous run; the server binds all the same.
TEST(Startup, BindsWhileConnectionsOfAPreviousRunLinger) {
    {
        web::Listener previous_run;
        ASSERT_FALSE(previous_run.open(":8000"));
        // The listener closes each accepted connection at once, so the server side closes first
        // and it is that side which lingers in TIME_WAIT.
        std::thread accepting([&] { previous_run.accept_each([](int descriptor) { ::close(descriptor); }); });
        support::Client client(port);
        client.receive();
        EXPECT_TRUE(client.peer_closed());
        // Ends `accept_each`, so the join below returns; leaving the scope then releases the port
        // itself.
        previous_run.shut_down();
        accepting.join();
    }
    // Without a lingering connection the test would prove nothing about binding past TIME_WAIT.
    ASSERT_TRUE(lingers_in_time_wait(port));
    Program program = start();
    EXPECT_TRUE(program.wait_for_stdout(banner_end)) << program.stderr_text();
}

TEST(Startup, RefusesIpv6Clients) {
    Program program = start();
    ASSERT_TRUE(program.wait_for_stdout(banner_end)) << program.stderr_text();
    const auto error_number = support::ipv6_loopback_connect_error(port);
    // The skip is taken only when the host offers no IPv6 loopback to try.
    if (!error_number) GTEST_SKIP() << "no IPv6 loopback here";
    EXPECT_EQ(*error_number, ECONNREFUSED);
}

TEST(Startup, SignalsEndTheProcessAtOnceWithNothingWritten) {
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        Program program = start();
        ASSERT_TRUE(program.wait_for_stdout(banner_end)) << program.stderr_text();
        const std::string banner = program.stdout_text();
        program.signal(number);
        const std::optional<int> status = program.wait_for_exit();
        ASSERT_TRUE(status) << strsignal(number);
        // The wait status must show death by the signal itself, not an exit code, so no handler
        // runs and nothing is written on the way out.
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == number) << strsignal(number);
        EXPECT_EQ(program.stdout_text(), banner);
        EXPECT_EQ(program.stderr_text(), "");
    }
}

TEST(Startup, BrokenPipeOnStdoutEndsTheProcess) {
    // Writing the banner into a pipe with no reader raises SIGPIPE, and the process must die of it
    // rather than ignore it.
    Program program = start({.stdout_to = Output::broken_pipe});
    const std::optional<int> status = program.wait_for_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGPIPE) << "wait status " << *status;
}

// With standard output closed, the banner goes nowhere: not into a socket that took its
// number, and serving starts all the same.
TEST(Startup, ServesWithStandardOutputAndErrorClosed) {
    // With descriptors 1 and 2 closed, the next sockets the program opens can take those numbers,
    // so a banner written to them would reach a client.
    Program program = start({.stdout_to = Output::closed, .stderr_to = Output::closed});
    ASSERT_TRUE(support::wait_until_accepting(port));
    support::Client client(port);
    // Reads for at most 300 ms; no banner text may arrive over the connection.
    EXPECT_EQ(client.receive(SIZE_MAX, 300ms).find("Tellaweb"), std::string::npos);
    // An empty result means the program was still running when the wait gave up.
    EXPECT_FALSE(program.wait_for_exit(300ms)) << "the server ended";
}

// Out of descriptors, the server waits and accepts again once connections have closed,
// instead of ending: no client can stop it by opening many connections.
TEST(Startup, KeepsServingAfterRunningOutOfDescriptors) {
    // 64 open descriptors, fewer than the 100 idle connections below, so accepting must fail at
    // some point.
    Program program = start({.open_file_limit = 64});
    ASSERT_TRUE(program.wait_for_stdout(banner_end)) << program.stderr_text();
    {
        std::vector<std::unique_ptr<support::Client>> idle;
        for (int i = 0; i < 100; ++i) idle.push_back(std::make_unique<support::Client>(port));
        std::this_thread::sleep_for(300ms);  // the server has run out by now
        // A zero wait only checks that the program has not ended while descriptors are exhausted.
        ASSERT_FALSE(program.wait_for_exit(0ms)) << program.stderr_text();
    }
    // The idle clients are closed by now, freeing descriptors; the 10 s limit gives the server
    // time to accept again.
    const std::string answer = support::exchange(port, "GET /nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
                                                 SIZE_MAX, 10s);
    // No route serves "/nothing", so a 404 shows the request went through the normal chain.
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 404 Not Found\r\n")) << answer;
    EXPECT_EQ(program.stderr_text(), "");
}

}  // namespace
