/*
 * Runs web::Router end to end by building requests by hand and passing them to dispatch. Each test
 * then compares the status, content type, body, headers and the order in which handlers ran.
 * Middleware added by use runs for each path that starts with its own key, and routes added by get
 * answer one path. The router itself writes the 404, 405, 400 and 500 answers. Chain registers
 * handlers that record their names in a trace, ask runs one request through a fresh Context, and
 * AppChain sets up the application's layout.
 */
#include "web/router.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/server.hpp"

namespace {

using web::Context;
using web::Error;
using web::Result;
using web::http::Header;

// A Host header keeps targets such as "//" from being read as hostless; cases that want a hostless
// request pass no headers.
const std::vector<Header> with_host = {{"Host", "localhost:8000"}};

/// What the chain made of one request, and which handlers ran, in order.
struct Answer {
    int status;
    std::string content_type;
    std::string body;
    std::vector<web::http::HeaderField> headers;
    // Names recorded by passer and page handlers, in the order they ran.
    std::vector<std::string> trace;
};

/// A router over fixture handlers that note their names in the trace as they run.
class Chain {
public:
    /// Middleware that passes every request on and returns what it got back.
    web::Handler passer(std::string name) {
        // The lambda holds this, so its trace entries go to the Chain that built it; a copy of a
        // Chain would still write to the original's trace.
        return [this, name](Context& context) {
            trace_.push_back(name);
            // Returning next()'s result hands any error from later handlers back up the chain.
            return context.next();
        };
    }

    /// A page that answers with its name as the body.
    web::Handler page(std::string name) {
        return [this, name](Context& context) -> Result {
            trace_.push_back(name);
            context.response().set_body(name);
            // nullopt means the request was answered, so the router adds nothing more.
            return std::nullopt;
        };
    }

    Answer ask(std::string_view method, std::string_view target, const std::vector<Header>& headers = with_host) {
        web::http::Request request;
        request.method = method;
        request.target = target;
        request.headers = headers;
        web::http::Response response;
        Context context(request, response, "127.0.0.1", router, config_);
        // A Chain can be asked several times, so the trace is reset to show only this request's
        // handlers.
        trace_.clear();
        router.dispatch(context);
        // Read after dispatch returns, so the answer includes whatever the router wrote for an
        // error.
        return {response.status, response.content_type, std::string(response.body()), response.headers, trace_};
    }

    web::Router router;

private:
    web::Config config_;
    std::vector<std::string> trace_;
};

/// The application's chain: a log for every path, static files at "/static", two pages.
class AppChain : public Chain {
public:
    // Order matters: the log runs first for every path, then static for paths starting with
    // "/static", before either page.
    AppChain() {
        router.use("/", passer("log"));
        router.use("/static", passer("static"));
        router.get("/", page("home"));
        router.get("/plot", page("plot"));
    }
};

// Two middleware count one each and two GET routes count two each: 2 + 2 × 2 = 6.
TEST(Router, CountsOneHandlerPerMiddlewareAndTwoPerRoute) { EXPECT_EQ(AppChain().router.handler_count(), 6u); }

TEST(Router, RoutesIgnoringCaseTrailingSlashesAndQuery) {
    struct Case {
        std::string_view target;
        std::vector<Header> headers;
        std::vector<std::string> trace;
    };
    const std::vector<std::string> home = {"log", "home"}, plot = {"log", "plot"};
    const Case cases[] = {
        {"/", with_host, home},
        {"/?a=b", with_host, home},
        {"/plot", with_host, plot},
        {"/PLOT", with_host, plot},
        {"/plot/", with_host, plot},
        {"/plot//", with_host, plot},
        {"/Plot/?x=1", with_host, plot},
        {"/plot?x=1", with_host, plot},
        {"http://example.com/plot", with_host, plot},
        {"//", {}, home},  // without a Host header "//" names an empty host
        {"/staticx", with_host, {"log", "static"}},
        {"/STATIC/css/main.css", with_host, {"log", "static"}},
    };
    for (const Case& c : cases) {
        // HEAD reaches the GET routes just as GET does.
        for (std::string_view method : {"GET", "HEAD"}) {
            const Answer answer = AppChain().ask(method, c.target, c.headers);
            EXPECT_EQ(answer.trace, c.trace) << method << " " << c.target;
            // Static passes on and nothing after it answers, so those cases end in 404 and only
            // their trace is checked; "/staticx" shows that "/static" matches by prefix, not by
            // whole segment.
            if (c.trace.back() != "static") {
                EXPECT_EQ(answer.status, 200) << method << " " << c.target;
            }
        }
    }
}

// The 404 body shows the path before case folding and slash trimming, HTML-escaped, and the answer
// carries no headers, not even Allow.
TEST(Router, AnswersNotFoundWithThePathAsSentAndEscaped) {
    struct Case {
        std::string_view method;
        std::string_view target;
        std::string_view body;
    };
    const Case cases[] = {
        {"GET", "/plotx", "Cannot GET /plotx"},
        {"GET", "/Index", "Cannot GET /Index"},
        {"GET", "/index.html", "Cannot GET /index.html"},
        {"GET", "/%70lot", "Cannot GET /%70lot"},
        {"GET", "/x/../plot", "Cannot GET /x/../plot"},
        {"GET", "//", "Cannot GET //"},
        {"GET", "/staticx?q=1", "Cannot GET /staticx"},
        {"HEAD", "/x", "Cannot HEAD /x"},
        {"POST", "/x", "Cannot POST /x"},
        {"POST", "/static/css/main.css", "Cannot POST /static/css/main.css"},
        {"OPTIONS", "*", "Cannot OPTIONS *"},
        {"GET", "/a<b>&c", "Cannot GET /a&lt;b&gt;&amp;c"},
        {"GET", "/'q\"", "Cannot GET /&#39;q&#34;"},
        {"GET", "/a\x1b[2J", "Cannot GET "},  // a control byte leaves no path to show
    };
    for (const Case& c : cases) {
        const Answer answer = AppChain().ask(c.method, c.target);
        EXPECT_EQ(answer.status, 404) << c.target;
        EXPECT_EQ(answer.content_type, "text/plain; charset=utf-8") << c.target;
        EXPECT_EQ(answer.body, c.body);
        EXPECT_TRUE(answer.headers.empty()) << c.target;
    }
}

// Each listed method is known but has no route on these pages, so the answer is 405 with Allow
// naming GET and HEAD; the log middleware still runs, the page does not.
TEST(Router, AnswersMethodNotAllowedForOtherKnownMethodsOfAPage) {
    for (std::string_view method : {"POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH"}) {
        for (std::string_view target : {"/", "/plot", "/PLOT", "/plot/"}) {
            const Answer answer = AppChain().ask(method, target);
            EXPECT_EQ(answer.status, 405) << method << " " << target;
            EXPECT_EQ(answer.body, "Method Not Allowed");
            ASSERT_EQ(answer.headers.size(), 1u) << method << " " << target;
            EXPECT_EQ(answer.headers[0].name, "Allow");
            EXPECT_EQ(answer.headers[0].value, "GET, HEAD");
            EXPECT_EQ(answer.trace, std::vector<std::string>{"log"}) << method << " " << target;
        }
    }
}

// method_index is case-sensitive and gives PATCH the index 8; method_list names set members in
// index order, whatever order they were set in, and gives "" for an empty set.
TEST(MethodList, NamesTheMethodsInTheirKnownOrder) {
    web::MethodSet methods;
    methods.set(*web::method_index("PATCH")).set(*web::method_index("GET")).set(*web::method_index("OPTIONS"));
    EXPECT_EQ(web::method_list(methods), "GET, OPTIONS, PATCH");
    EXPECT_EQ(web::method_list({}), "");
    EXPECT_FALSE(web::method_index("get"));
    EXPECT_EQ(web::method_index("PATCH"), 8u);
}

// Methods outside the known list, including lower-case and padded names, get 400 before even the
// log middleware runs; the empty content type leaves the server's default to apply.
TEST(Router, RefusesAnUnknownMethodBeforeAnyHandlerRuns) {
    for (std::string_view method : {"get", "PROPFIND", "", "GET "}) {
        const Answer answer = AppChain().ask(method, "/");
        EXPECT_EQ(answer.status, 400) << method;
        EXPECT_EQ(answer.body, "Invalid http method");
        EXPECT_EQ(answer.content_type, "") << "the server's default type applies";
        EXPECT_TRUE(answer.trace.empty()) << method;
    }
}

// registered_path gives each handler the path it was registered with, and gives it back again
// after next() returns. For "/static", a runs and then the route of key "/static" answers, since
// it was added before b. For "/static/x", the route misses and b and c run, c because "" registers
// as "/". The paths then read "/", "/static", "/static", "/".
TEST(Router, RunsHandlersInRegistrationOrderEachWithItsOwnPath) {
    Chain chain;
    std::vector<std::string> paths;
    auto noting = [&](web::Handler inner) {
        return [&paths, inner](Context& context) {
            paths.emplace_back(context.registered_path());
            Result result = inner(context);
            paths.emplace_back(context.registered_path());  // its own again, after passing on
            return result;
        };
    };
    chain.router.use("/", noting(chain.passer("a")));
    chain.router.get("/Static/", chain.page("route"));  // a route of the same path comes later
    chain.router.use("/static", noting(chain.passer("b")));
    chain.router.use("/other", chain.passer("never"));
    chain.router.use("", chain.passer("c"));

    const Answer answer = chain.ask("GET", "/static");
    EXPECT_EQ(answer.trace, (std::vector<std::string>{"a", "route"}));
    EXPECT_EQ(paths, (std::vector<std::string>{"/", "/"}));

    paths.clear();
    EXPECT_EQ(chain.ask("GET", "/static/x").trace, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(paths, (std::vector<std::string>{"/", "/static", "/static", "/"}));
}

// seen is overwritten by each ask: the 404 and 405 that dispatch makes are what next() returns,
// and a page that answers leaves it empty.
TEST(Router, GivesTheChainsErrorBackToTheHandlerThatPassedOn) {
    Chain chain;
    Result seen;
    chain.router.use("/", [&](Context& context) {
        seen = context.next();
        return seen;
    });
    chain.router.get("/", chain.page("home"));
    chain.ask("GET", "/nothing");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->status, 404);
    EXPECT_EQ(seen->text, "Cannot GET /nothing");

    chain.ask("PUT", "/");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->status, 405);

    chain.ask("GET", "/");
    EXPECT_FALSE(seen);
}

// A matching route that passes on counts as no answer, giving 404 without Allow rather than 405.
TEST(Router, RouteThatPassesOnEndsInNotFoundNotMethodNotAllowed) {
    Chain chain;
    chain.router.get("/x", chain.passer("route"));
    const Answer answer = chain.ask("GET", "/x");
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.body, "Cannot GET /x");
    EXPECT_TRUE(answer.headers.empty());
}

// A handler's error becomes a 500 whose body is the error text, replacing the body the handler
// wrote, while the headers it set stay.
TEST(Router, WritesTheErrorAnswerWhenNoHandlerDid) {
    Chain chain;
    chain.router.get("/boom", [](Context& context) -> Result {
        context.response().set_header("X-Before", "kept");
        context.response().set_body("half a page");
        return Error{"render failed"};
    });
    const Answer answer = chain.ask("GET", "/boom");
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.content_type, "text/plain; charset=utf-8");
    EXPECT_EQ(answer.body, "render failed");
    ASSERT_EQ(answer.headers.size(), 1u);
    EXPECT_EQ(answer.headers[0].value, "kept");
}

}  // namespace
