/*
 * Checks the request log made by make_request_log and mounted on a router ahead of the pages. For
 * each dispatched request with a known method it writes one line: the arrival time from ClockText,
 * status, latency, peer, method, path and error text. It turns 404, 405 and 500 outcomes into
 * responses itself, writes no line for unknown methods, keeps colours when asked, and lines from
 * requests finishing together stay whole. LoggedChain wires a captured output and a settable clock
 * into a router with one page.
 */
#include "web/request_log/request_log.hpp"

#include <gtest/gtest.h>

#include <latch>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/slow_sink.hpp"
#include "web/router.hpp"
#include "web/server.hpp"

namespace {

using namespace std::chrono_literals;
using web::Context;
using web::Result;

// A fixed clock text makes the time field predictable.
constexpr web::ClockText::Text arrival_time = {'1', '5', ':', '0', '4', ':', '0', '6'};

/// Everything after the latency field of a plain line, and the latency field itself.
struct LoggedLine {
    std::string head;     ///< "15:04:06 | 200"
    std::string latency;  ///< right-aligned to 13 characters
    std::string tail;     ///< "127.0.0.1 | GET | / | -\n"
};

web::http::Request home_request() {
    web::http::Request request;
    request.method = "GET";
    request.target = "/";
    request.headers = {{"Host", "h"}};
    return request;
}

LoggedLine split(const std::string& line) {
    // The head runs up to the second " | " (time and status), the latency sits between the second
    // and third, and the tail is the rest of the line.
    const std::size_t first = line.find(" | "), second = line.find(" | ", first + 3), third = line.find(" | ", second + 3);
    return {line.substr(0, second), line.substr(second + 3, third - second - 3), line.substr(third + 3)};
}

/// A chain that starts with the request log over a captured output and a clock that the
/// test sets, followed by two pages.
class LoggedChain {
public:
    explicit LoggedChain(bool colours = false)
        : output_(std::make_shared<web::LogOutput>(capture(lines), colours, capture(failures))) {
        // The log is registered before the page, so it wraps every route dispatched at or under
        // "/".
        router.use("/", web::make_request_log(output_, clock));
        router.get("/", [](Context& context) -> Result {
            context.response().set_body("home");
            return std::nullopt;
        });
    }

    /// Serves one request and gives back its response.
    web::http::Response ask(std::string_view method, std::string_view target) {
        web::http::Request request;
        request.method = method;
        request.target = target;
        request.headers = {{"Host", "localhost"}};
        web::http::Response response;
        Context context(request, response, "127.0.0.1", router, config_);
        router.dispatch(context);
        return response;
    }

    std::shared_ptr<web::ClockText> clock = std::make_shared<web::ClockText>(arrival_time);
    std::string lines;
    std::string failures;
    web::Router router;

private:
    static web::LogOutput::Sink capture(std::string& into) {
        return [&into](std::string_view bytes) {
            into += bytes;
            return 0;
        };
    }

    std::shared_ptr<web::LogOutput> output_;
    web::Config config_;
};

TEST(RequestLog, WritesOneLineForEachRequestThatReachesTheChain) {
    struct Case {
        std::string_view method;
        std::string_view target;
        std::string_view head;
        std::string_view tail;
    };
    // The query is dropped from the logged path, and the error text escapes "<" and ">" while the
    // path field does not. A route that only has GET answers POST and TRACE with 405.
    const Case cases[] = {
        {"GET", "/", "15:04:06 | 200", "127.0.0.1 | GET | / | -\n"},
        {"HEAD", "/", "15:04:06 | 200", "127.0.0.1 | HEAD | / | -\n"},
        {"GET", "/?a=1", "15:04:06 | 200", "127.0.0.1 | GET | / | -\n"},
        {"GET", "/x", "15:04:06 | 404", "127.0.0.1 | GET | /x | Cannot GET /x\n"},
        {"GET", "/A<b>?q", "15:04:06 | 404", "127.0.0.1 | GET | /A<b> | Cannot GET /A&lt;b&gt;\n"},
        {"POST", "/", "15:04:06 | 405", "127.0.0.1 | POST | / | Method Not Allowed\n"},
        {"TRACE", "/", "15:04:06 | 405", "127.0.0.1 | TRACE | / | Method Not Allowed\n"},
        {"GET", "/a\x1b[2Jb", "15:04:06 | 404", "127.0.0.1 | GET |  | Cannot GET \n"},  // no control byte gets through
    };
    for (const Case& c : cases) {
        LoggedChain chain;
        chain.ask(c.method, c.target);
        const LoggedLine line = split(chain.lines);
        EXPECT_EQ(line.head, c.head) << c.target;
        EXPECT_EQ(line.tail, c.tail) << c.target;
        // µ takes two bytes in UTF-8, so one byte is subtracted to count the 13 characters.
        EXPECT_TRUE(std::regex_match(line.latency, std::regex(" *[0-9.]+(ns|µs|ms|s)"))) << line.latency;
        const bool micro = line.latency.ends_with("µs");
        EXPECT_EQ(line.latency.size() - (micro ? 1 : 0), 13u) << "characters in " << line.latency;
    }
}

TEST(RequestLog, AnswersTheChainsErrorAndEndsWithoutError) {
    LoggedChain chain;
    chain.router.get("/broken", [](Context&) -> Result { return web::Error{"template failed"}; });

    // A missing route becomes a plain-text 404 naming the method and path. A wrong method gets 405
    // with one header listing GET and HEAD. A handler's Error becomes a 500 carrying its text.
    web::http::Response missing = chain.ask("GET", "/Missing/");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.content_type, "text/plain; charset=utf-8");
    EXPECT_EQ(missing.body(), "Cannot GET /Missing/");

    web::http::Response refused = chain.ask("PUT", "/");
    EXPECT_EQ(refused.status, 405);
    ASSERT_EQ(refused.headers.size(), 1u);
    EXPECT_EQ(refused.headers[0].value, "GET, HEAD");
    EXPECT_EQ(refused.body(), "Method Not Allowed");

    web::http::Response broken = chain.ask("GET", "/broken");
    EXPECT_EQ(broken.status, 500);
    EXPECT_EQ(broken.body(), "template failed");

    // Each of the three requests still logs exactly one line, and the 500 line ends with the
    // handler's error text.
    const std::string lines = chain.lines;
    ASSERT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3);
    EXPECT_NE(lines.find(" | 500 | "), std::string::npos);
    EXPECT_NE(lines.find(" | /broken | template failed\n"), std::string::npos);
}

TEST(RequestLog, WritesNoLineForAnUnknownMethod) {
    LoggedChain chain;
    // Methods match case-sensitively: "get" and an unlisted method both get 400 before any line is
    // written.
    for (std::string_view method : {"get", "PROPFIND"}) EXPECT_EQ(chain.ask(method, "/").status, 400);
    EXPECT_EQ(chain.lines, "");
}

TEST(RequestLog, KeepsColoursWhenTheOutputShowsThem) {
    LoggedChain chain(true);
    chain.ask("HEAD", "/");
    chain.ask("TRACE", "/x");
    const std::string lines = chain.lines;
    EXPECT_NE(lines.find("15:04:06 | \x1b[92m200\x1b[0m | "), std::string::npos);
    EXPECT_NE(lines.find(" | \x1b[95mHEAD\x1b[0m | / | -\n"), std::string::npos);
    // A TRACE to a missing path logs 404 with "Cannot TRACE /x" in the error colour.
    EXPECT_NE(lines.find(" | \x1b[0mTRACE\x1b[0m | /x | \x1b[91mCannot TRACE /x\x1b[0m\n"), std::string::npos);
}

TEST(RequestLog, ShowsTheArrivalTimeAndTheTimeTaken) {
    LoggedChain chain;
    // The handler moves the clock to :07 mid-request, yet the head keeps :06, so the time is taken
    // on arrival.
    chain.router.get("/slow", [&](Context&) -> Result {
        chain.clock->store({'1', '5', ':', '0', '4', ':', '0', '7'});
        std::this_thread::sleep_for(5ms);
        return std::nullopt;
    });
    chain.ask("GET", "/slow");
    const LoggedLine line = split(chain.lines);
    EXPECT_EQ(line.head, "15:04:06 | 200");
    // The sleep sets a lower bound, whatever the load of the machine.
    std::smatch latency;
    ASSERT_TRUE(std::regex_match(line.latency, latency, std::regex(" *([0-9.]+)(ms|s)"))) << line.latency;
    // Seconds are converted to milliseconds before comparing with the 5 ms sleep.
    EXPECT_GE(std::stod(latency[1]) * (latency[2] == "s" ? 1000 : 1), 5.0) << line.latency;
}

TEST(RequestLog, RequestsFinishingTogetherGiveWholeLines) {
    std::string lines;
    const auto slow = support::slow_sink(lines);
    web::Router router;
    router.use("/", web::make_request_log(std::make_shared<web::LogOutput>(slow, false, slow),
                                          std::make_shared<web::ClockText>(arrival_time)));
    // Both handlers wait at the latch until both are running, so the two requests finish at about
    // the same time and their lines are written concurrently.
    std::latch both_running(2);
    router.get("/", [&](Context&) -> Result {
        both_running.arrive_and_wait();
        return std::nullopt;
    });
    const web::Config config;
    auto serve = [&](std::string_view peer) {
        const web::http::Request request = home_request();
        web::http::Response response;
        Context context(request, response, peer, router, config);
        router.dispatch(context);
    };
    {
        std::jthread first(serve, "10.0.0.1");
        std::jthread second(serve, "10.0.0.2");
    }
    // Each of the two lines must be whole, and between them both peers must appear.
    const std::regex whole("15:04:06 \\| 200 \\| +[0-9.]+(ns|µs|ms|s) \\| 10\\.0\\.0\\.[12] \\| GET \\| / \\| -\n");
    const std::size_t end = lines.find('\n') + 1;
    EXPECT_TRUE(std::regex_match(lines.substr(0, end), whole)) << lines;
    EXPECT_TRUE(std::regex_match(lines.substr(end), whole)) << lines;
    EXPECT_NE(lines.find("10.0.0.1"), std::string::npos);
    EXPECT_NE(lines.find("10.0.0.2"), std::string::npos);
}

}  // namespace
