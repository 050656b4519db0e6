// The request log as make_request_log() makes it: on standard output, with the colour
// decision taken once when it is created.

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

#include "tests/support/captured_output.hpp"
#include "web/request_log/request_log.hpp"
#include "web/router.hpp"
#include "web/server.hpp"

namespace {

using web::Context;
using web::Result;

/// Standard output on a terminal of the test's own for the life of the object.
class StdoutRedirect {
public:
    explicit StdoutRedirect(int descriptor) : saved_(dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        dup2(descriptor, STDOUT_FILENO);
    }
    ~StdoutRedirect() {
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }

private:
    int saved_;
};

/// What arrives on `descriptor` within a second, up to the first newline.
std::string read_line(int descriptor) {
    std::string line;
    char c;
    pollfd ready{.fd = descriptor, .events = POLLIN, .revents = 0};
    while (line.find('\n') == std::string::npos && poll(&ready, 1, 1000) == 1 && read(descriptor, &c, 1) == 1) line += c;
    return line;
}

/// Serves GET "/" through a chain whose request log is made by `make_request_log()`.
void serve_home(const web::Handler& request_log) {
    web::Router router;
    router.use("/", request_log);
    router.get("/", [](Context&) -> Result { return std::nullopt; });
    const web::Config config;
    web::http::Request request;
    request.method = "GET";
    request.target = "/";
    request.headers = {{"Host", "h"}};
    web::http::Response response;
    Context context(request, response, "127.0.0.1", router, config);
    router.dispatch(context);
}

/// Sets or clears an environment variable and puts it back as it was when destroyed.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~ScopedEnv() { set(old_ ? old_->c_str() : nullptr); }
    void set(const char* value) const { value ? setenv(name_, value, 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(RequestLog, WritesPlainLinesToRedirectedStandardOutput) {
    const ScopedEnv no_color("NO_COLOR", nullptr), term("TERM", "xterm");
    std::string lines;
    {
        const support::CapturedOutput output(STDOUT_FILENO);
        serve_home(web::make_request_log());
        lines = output.text();
    }
    EXPECT_TRUE(std::regex_match(lines, std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9] \\| 200 \\| +[0-9.]+(ns|µs|ms|s) "
                                                   "\\| 127\\.0\\.0\\.1 \\| GET \\| / \\| -\n")))
        << lines;
}

TEST(RequestLog, DecidesOnColoursOnceWhenCreated) {
    int terminal, device;
    ASSERT_EQ(openpty(&terminal, &device, nullptr, nullptr, nullptr), 0);
    termios raw{};
    tcgetattr(device, &raw);
    cfmakeraw(&raw);  // no "\r" added ahead of the newline
    tcsetattr(device, TCSANOW, &raw);
    const ScopedEnv no_color("NO_COLOR", nullptr), term("TERM", "xterm");

    std::string coloured, plain;
    {
        const StdoutRedirect redirect(device);
        const web::Handler colours_on = web::make_request_log();
        no_color.set("1");
        const web::Handler colours_off = web::make_request_log();
        no_color.set(nullptr);  // too late for either of them
        serve_home(colours_off);
        plain = read_line(terminal);
        no_color.set("1");
        serve_home(colours_on);
        coloured = read_line(terminal);
    }
    close(terminal);
    close(device);
    EXPECT_NE(coloured.find(" | \x1b[92m200\x1b[0m | "), std::string::npos) << coloured;
    EXPECT_NE(coloured.find(" | \x1b[96mGET\x1b[0m | / | -\n"), std::string::npos) << coloured;
    EXPECT_EQ(plain.find('\x1b'), std::string::npos) << plain;
    EXPECT_NE(plain.find(" | 200 | "), std::string::npos) << plain;
}

}  // namespace
