/*
 * Checks the handler that serves the embedded static tree below a mount: how a request path
 * becomes the name sought in the tree, how the file name picks the content type, and what status,
 * type and body each request gets. Most tests build a `Router` holding only that handler through
 * `StaticChain` and dispatch a request to it directly, so the router writes the 404 answers
 * itself; one test goes over a real loopback connection to see the head and a large body as they
 * travel. Bodies are compared with the embedded bytes, and one test checks the body points at
 * those very bytes rather than a copy.
 */
#include "web/static_files.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "helpers.hpp"
#include "tests/support/test_server.hpp"
#include "web/router.hpp"
#include "web/server.hpp"

namespace {

using web::EmbeddedFile;
using web::FileTree;

// Our own stylesheet, byte for byte: two rules close unlike the others, and one property
// name starts with a capital.
constexpr std::string_view main_css =
    ".header { background-color: #eeeeee; text-align: right; font-size: 28px; }\n"
    "header a { text-decoration: none; }\n"
    "header a:before { content: none; }\n"
    "nav h5 { margin: 0 0 0 12px; }\n"
    "nav a { margin: 0 0 0 12px; text-decoration: none; }\n"
    "nav a:before { content: none;}\n"
    "nav ul { padding-left: 25px; margin: 0;  }\n"
    "nav ul li { list-style-type: none; }\n"
    ".nicetable { border: 1px solid black; border-collapse: collapse; padding: 4px; }\n"
    ".nicetable th { border: 1px solid black; border-collapse: collapse; padding: 4px; Background-color: #eeeeee; }\n"
    ".nicetable td { border: 1px solid black; border-collapse: collapse; padding: 4px; text-align: right; }\n";

/// What the handler chain answered to one request.
struct Answer {
    // The status the chain left, which stays at the response's default unless a handler sets it.
    int status;
    std::string content_type;
    // A view into the chain's response, valid only until its next `ask`.
    std::string_view body;
    // Counts extra header lines only; the content type is held apart and is not among them.
    std::size_t header_count;
};

/// A chain of the static files at "/static" and nothing after them, as the server has it
/// but without the request log: the router writes the error answers itself.
class StaticChain {
public:
    // The mount is the only thing on the router, so every other path falls to the router's own
    // 404.
    explicit StaticChain(web::Handler handler) { router_.use("/static", std::move(handler)); }

    Answer ask(std::string_view method, std::string_view target,
               std::vector<web::http::Header> headers = {{"Host", "localhost"}}) {
        const web::http::Request request{
            .method = method, .target = target, .headers = std::move(headers), .body = {}};
        // Resets the one response reused by all calls, so a previous answer's status, type, body
        // or headers never show in this one.
        response_.clear();
        web::Context context(request, response_, "127.0.0.1", router_, config_);
        router_.dispatch(context);
        // The body stays a view into `response_`, so callers read it before asking again.
        return {response_.status, response_.content_type, response_.body(), response_.headers.size()};
    }

private:
    web::Router router_;
    web::Config config_;
    web::http::Response response_;
};

// Stripping the mount is a plain prefix match with exact case: "/staticx" loses "/static" and
// becomes "/static/x", while "/STATIC/..." keeps its whole path after the prefix. Trailing slashes
// are trimmed, but doubled inner slashes, dot segments and percent escapes are passed on unchanged
// for the lookup to reject.
TEST(StaticPath, StripsTheMountWithExactCaseAndPutsThePrefixInFront) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/static/css/main.css", "/static/css/main.css"},
        {"/static/css/main.css/", "/static/css/main.css"},
        {"/static/css/main.css//", "/static/css/main.css"},
        {"/static", "/static"},
        {"/static/", "/static"},
        {"/static//", "/static"},
        {"/staticx", "/static/x"},
        {"/staticcss/main.css", "/static/css/main.css"},
        {"/STATIC/css/main.css", "/static/STATIC/css/main.css"},
        {"/Static/css/main.css", "/static/Static/css/main.css"},
        {"/static//css/main.css", "/static//css/main.css"},
        {"/static/../static/css/main.css", "/static/../static/css/main.css"},
        {"/static/css/main%2Ecss", "/static/css/main%2Ecss"},
    };
    for (const auto& [request_path, sought] : cases)
        EXPECT_EQ(web::static_path(request_path, "/static", "/static"), sought) << request_path;
    // Empty input with empty mount and prefix still yields the root "/".
    EXPECT_EQ(web::static_path("", "", ""), "/");
    EXPECT_EQ(web::static_path("//", "", ""), "/");
}

TEST(ContentType, ComesFromTheLastExtensionOfTheFileName) {
    // Only the text after the file name's last dot counts, with exact case: "app.js.map" is JSON,
    // ".JS" is unknown, a dot in a directory name counts for nothing, and a name ending in a dot
    // has no extension.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"static/css/main.css", "text/css"},
        {"static/js/jquery-3.7.1.min.js", "text/javascript"},
        {"static/index.html", "text/html"},
        {"static/js/app.js.map", "application/json"},
        {"static/JS/x.JS", "application/octet-stream"},  // exact case
        {"static/css.d/README", "application/octet-stream"},
        {"static/js/x.", "application/octet-stream"},
        {"static/.css", "text/css"},
        {"static/x.unknown", "application/octet-stream"},
    };
    for (const auto& [name, type] : cases) EXPECT_EQ(web::content_type_for(name), type) << name;
}

TEST(StaticFiles, AnswersEveryCaseOfTheStaticTree) {
    StaticChain chain(GetStaticFs());
    const std::string_view css = EmbeddedStatic().open("static/css/main.css")->bytes;
    struct Case {
        std::string_view method, target;
        int status;
        std::string_view content_type, body;
    };
    // Status by case: a stored file gives 200, a directory (the mount itself included) gives 403,
    // and anything else gives 404, including a name that differs only in case or holds "..", "."
    // or an escape. Query and fragment are dropped before the lookup. Methods other than GET and
    // HEAD get a 404 naming the method, not a 405.
    const Case cases[] = {
        {"GET", "/static/css/main.css", 200, "text/css", css},
        {"HEAD", "/static/css/main.css", 200, "text/css", css},  // the connection layer drops the body
        {"GET", "/static/css/main.css/", 200, "text/css", css},
        {"GET", "/static/css/main.css//", 200, "text/css", css},
        {"GET", "/static/css/main.css?v=1", 200, "text/css", css},
        {"GET", "/static/css/main.css#top", 200, "text/css", css},
        {"GET", "/staticcss/main.css", 200, "text/css", css},
        {"GET", "/STATIC/css/main.css", 404, "text/plain; charset=utf-8", "Cannot GET /STATIC/css/main.css"},
        {"GET", "/Static/css/main.css", 404, "text/plain; charset=utf-8", "Cannot GET /Static/css/main.css"},
        {"GET", "/static/CSS/main.css", 404, "text/plain; charset=utf-8", "Cannot GET /static/CSS/main.css"},
        {"GET", "/static/nope.js", 404, "text/plain; charset=utf-8", "Cannot GET /static/nope.js"},
        {"HEAD", "/static/nope.js", 404, "text/plain; charset=utf-8", "Cannot HEAD /static/nope.js"},
        {"GET", "/static/../static/css/main.css", 404, "text/plain; charset=utf-8",
         "Cannot GET /static/../static/css/main.css"},
        {"GET", "/static/./css/main.css", 404, "text/plain; charset=utf-8", "Cannot GET /static/./css/main.css"},
        {"GET", "/static//css/main.css", 404, "text/plain; charset=utf-8", "Cannot GET /static//css/main.css"},
        {"GET", "/static/css/main.css/.", 404, "text/plain; charset=utf-8", "Cannot GET /static/css/main.css/."},
        {"GET", "/static/css/main%2Ecss", 404, "text/plain; charset=utf-8", "Cannot GET /static/css/main%2Ecss"},
        {"GET", "/static/css/\xff.css", 404, "text/plain; charset=utf-8", "Cannot GET /static/css/\xff.css"},
        {"GET", "/staticx", 404, "text/plain; charset=utf-8", "Cannot GET /staticx"},
        {"GET", "/static", 403, "text/plain; charset=utf-8", "Forbidden"},
        {"GET", "/static/", 403, "text/plain; charset=utf-8", "Forbidden"},
        {"GET", "/static//", 403, "text/plain; charset=utf-8", "Forbidden"},
        {"GET", "/static/css", 403, "text/plain; charset=utf-8", "Forbidden"},
        {"GET", "/static/js/", 403, "text/plain; charset=utf-8", "Forbidden"},
        {"GET", "/staticcss", 403, "text/plain; charset=utf-8", "Forbidden"},
        {"HEAD", "/static/js", 403, "text/plain; charset=utf-8", "Forbidden"},
        {"POST", "/static/css/main.css", 404, "text/plain; charset=utf-8", "Cannot POST /static/css/main.css"},
        {"PUT", "/static/css", 404, "text/plain; charset=utf-8", "Cannot PUT /static/css"},
        {"DELETE", "/static/css/main.css", 404, "text/plain; charset=utf-8", "Cannot DELETE /static/css/main.css"},
        {"OPTIONS", "/static/", 404, "text/plain; charset=utf-8", "Cannot OPTIONS /static/"},
        {"PATCH", "/static/js/jquery.js", 404, "text/plain; charset=utf-8", "Cannot PATCH /static/js/jquery.js"},
        {"TRACE", "/static/nope.js", 404, "text/plain; charset=utf-8", "Cannot TRACE /static/nope.js"},
        {"CONNECT", "/static/css/main.css", 404, "text/plain; charset=utf-8", "Cannot CONNECT /static/css/main.css"},
    };
    for (const Case& c : cases) {
        const Answer answer = chain.ask(c.method, c.target);
        const std::string what = std::string(c.method) + " " + std::string(c.target);
        EXPECT_EQ(answer.status, c.status) << what;
        EXPECT_EQ(answer.content_type, c.content_type) << what;
        EXPECT_EQ(answer.body, c.body) << what;
        // No case, success or failure, adds any header line of its own.
        EXPECT_EQ(answer.header_count, 0u) << what << ": no Allow, Cache-Control, ETag or the like";
    }
}

TEST(StaticFiles, IgnoresRangeAndConditionalHeaders) {
    StaticChain chain(GetStaticFs());
    const std::string_view js = EmbeddedStatic().open("static/js/jquery-3.7.1.min.js")->bytes;
    // A range, a future modification date and a match-all ETag would each change a fuller server's
    // answer; here the whole file comes back with 200 all the same.
    const Answer answer = chain.ask("GET", "/static/js/jquery-3.7.1.min.js",
                                    {{"Host", "localhost"},
                                     {"Range", "bytes=0-9"},
                                     {"If-Modified-Since", "Sun, 06 Nov 2094 08:49:37 GMT"},
                                     {"If-None-Match", "*"}});
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.content_type, "text/javascript");
    // The whole file's length, not the 10 bytes the range asked for.
    EXPECT_EQ(answer.body.size(), 87533u);
    // Served from the embedded bytes themselves, not from a copy.
    EXPECT_EQ(answer.body.data(), js.data());
}

TEST(StaticFiles, ServesEveryFileOfTheTreeWithItsExactBytes) {
    // The sizes of the published releases; the grid stylesheet is compiled at build time,
    // so only its beginning is fixed.
    const std::map<std::string, std::size_t, std::less<>> sizes = {
        {"css/main.css", 636},
        {"js/jquery-3.7.1.min.js", 87533},
        {"js/jquery.js", 266078},
        {"js/jquery.canvaswrapper.js", 20301},
        {"js/jquery.colorhelpers.js", 6447},
        {"js/jquery.flot.js", 106707},
        {"js/jquery.flot.saturated.js", 1290},
        {"js/jquery.flot.browser.js", 4235},
        {"js/jquery.flot.drawSeries.js", 25512},
        {"js/jquery.flot.uiConstants.js", 254},
        {"js/jquery.flot.axislabels.js", 7483},
        {"js/jquery.flot.categories.js", 6237},
        {"js/jquery.flot.composeImages.js", 13607},
        {"js/jquery.flot.crosshair.js", 6604},
        {"js/jquery.flot.errorbars.js", 13266},
        {"js/jquery.flot.fillbetween.js", 8679},
        {"js/jquery.flot.flatdata.js", 1590},
        {"js/jquery.flot.hover.js", 12575},
        {"js/jquery.flot.image.js", 7434},
        {"js/jquery.flot.legend.js", 16715},
        {"js/jquery.flot.logaxis.js", 9871},
        {"js/jquery.flot.navigate.js", 30346},
        {"js/jquery.flot.pie.js", 32086},
        {"js/jquery.flot.resize.js", 3323},
        {"js/jquery.flot.selection.js", 19398},
        {"js/jquery.flot.stack.js", 8067},
        {"js/jquery.flot.symbol.js", 3399},
        {"js/jquery.flot.threshold.js", 4512},
        {"js/jquery.flot.time.js", 21861},
        {"js/jquery.flot.touch.js", 10920},
        {"js/jquery.flot.touchNavigate.js", 13455},
    };
    StaticChain chain(GetStaticFs());
    std::size_t files = 0;
    // Names arrive relative to the "static" directory, so "css/main.css" maps to the target
    // "/static/css/main.css".
    EmbeddedStatic().sub("static")->for_each_file([&](std::string_view name, std::string_view bytes) {
        files += 1;
        const std::string target = "/static/" + std::string(name);
        const Answer answer = chain.ask("GET", target);
        EXPECT_EQ(answer.status, 200) << target;
        EXPECT_EQ(answer.body, bytes) << target;
        // The tree holds only stylesheets and scripts, so these two types cover every file.
        EXPECT_EQ(answer.content_type, name.ends_with(".css") ? "text/css" : "text/javascript") << target;
        if (name == "css/simple-grid.min.css") {
            EXPECT_TRUE(bytes.starts_with("@import\"https://fonts.")) << "the grid imports its web font first";
            EXPECT_NE(bytes.find(".col-12{"), std::string_view::npos);
            // Returns from the lambda only, skipping the size check for the one file whose size is
            // not fixed.
            return;
        }
        const auto size = sizes.find(name);
        // An ASSERT in the lambda ends the lambda alone; the walk goes on with the next file.
        ASSERT_NE(size, sizes.end()) << "unexpected file " << target;
        EXPECT_EQ(bytes.size(), size->second) << target;
    });
    // 31 files with fixed sizes plus the grid stylesheet.
    EXPECT_EQ(files, 32u);

    const FileTree& tree = EmbeddedStatic();
    EXPECT_EQ(tree.open("static/css/main.css")->bytes, main_css);
    EXPECT_NE(tree.open("static/js/jquery-3.7.1.min.js")->bytes.find("jQuery v3.7.1"), std::string_view::npos);
    EXPECT_NE(tree.open("static/js/jquery.js")->bytes.find("jQuery JavaScript Library v1.8.3"), std::string_view::npos);
    EXPECT_TRUE(tree.open("static/js/jquery.flot.js")->bytes.starts_with(
        "/* Javascript plotting library for jQuery, version 3.0.0."));
}

/// The answer with its Date line taken out, as that changes every second.
std::string without_date(std::string answer) {
    const std::size_t date = answer.find("\r\nDate: ");
    // Erases from the line break before "Date:" up to the one that ends it, so one break remains:
    // "OK\r\nDate: X\r\nContent" becomes "OK\r\nContent".
    if (date != std::string::npos) answer.erase(date, answer.find("\r\n", date + 2) - date);
    return answer;
}

// Over a real connection: the head carries the file's length and nothing else of ours, a
// HEAD answer has no body, and a large body arrives whole.
TEST(StaticFiles, AnswersOverAConnection) {
    // The server holds only the static handler, so the router answers the 404.
    support::TestServer server([](web::Server& s) { s.use("/static", GetStaticFs()); });
    const std::string jquery(EmbeddedStatic().open("static/js/jquery.js")->bytes);
    struct Case {
        std::string_view request;
        std::string answer;
    };
    const Case cases[] = {
        {"GET /static/css/main.css HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Length: 636\r\nConnection: close\r\n\r\n" +
             std::string(main_css)},
        {"HEAD /static/css/main.css HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Length: 636\r\nConnection: close\r\n\r\n"},
        {"HEAD /static/nope.js HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 27\r\n"
         "Connection: close\r\n\r\n"},
        {"GET /static/js HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 9\r\n"
         "Connection: close\r\n\r\nForbidden"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(without_date(support::exchange(server.port(), c.request)), c.answer) << c.request;

    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/javascript\r\nContent-Length: 266078\r\n"
                             "Connection: close\r\n\r\n";
    const std::string big = without_date(
        support::exchange(server.port(), "GET /static/js/jquery.js HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    // Sizes are compared first so a short read shows as a length mismatch rather than a huge
    // string diff.
    EXPECT_EQ(big.size(), head.size() + jquery.size());
    EXPECT_TRUE(big == head + jquery) << "the answer begins " << big.substr(0, 200);
}

// No file of the static tree is an index file or has an unusual name, so a tree of our own.
TEST(StaticFiles, PutsAnIndexFileInTheDirectorysPlace) {
    // The index file, the index that is a directory and the file without extension do not occur in
    // the real tree, so they are built here.
    constexpr EmbeddedFile files[] = {
        {"www/docs/index.html", "<p>docs</p>"},
        {"www/empty/index.html/x", "x"},
        {"www/notes", "plain"},
    };
    // The prefix "www" makes the tree's "www" directory stand where the mount is.
    StaticChain chain(web::serve_static({.tree = FileTree(files), .prefix = "www"}));
    struct Case {
        std::string_view target;
        int status;
        std::string_view content_type, body;
    };
    // A directory holding a regular "index.html" is answered with that file, with or without a
    // trailing slash; "notes" has no extension and so is served as octet-stream.
    const Case cases[] = {
        {"/static/docs", 200, "text/html", "<p>docs</p>"},
        {"/static/docs/", 200, "text/html", "<p>docs</p>"},
        {"/static/docs/index.html", 200, "text/html", "<p>docs</p>"},
        {"/static/empty", 403, "text/plain; charset=utf-8", "Forbidden"},  // its index is a directory
        {"/static", 403, "text/plain; charset=utf-8", "Forbidden"},
        {"/static/notes", 200, "application/octet-stream", "plain"},
    };
    for (const Case& c : cases) {
        const Answer answer = chain.ask("GET", c.target);
        EXPECT_EQ(answer.status, c.status) << c.target;
        EXPECT_EQ(answer.content_type, c.content_type) << c.target;
        EXPECT_EQ(answer.body, c.body) << c.target;
    }
}

}  // namespace
