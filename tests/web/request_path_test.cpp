/*
 * Checks request_path, which turns a request target and the Host header value (nullopt when there
 * is none) into the path as the client sent it. It also checks routing_key and routing_path, which
 * reduce such a path to the form routes are matched by. Each test runs a table of cases and prints
 * the failing input beside the expectation. request_path keeps the path's bytes undecoded and cuts
 * at the first '?' or '#'. It gives "" when the target holds a control byte or the Host value is
 * not a host. routing_key lower-cases the path and drops trailing slashes.
 */
#include "web/request_path.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

using web::request_path;
using web::routing_key;

// nullopt stands for a request with no Host header at all, which changes how a target starting
// with "//" is read.
constexpr std::optional<std::string_view> no_host = std::nullopt;
constexpr std::optional<std::string_view> localhost = "localhost:8000";

TEST(RequestPath, IsTheTargetUpToQueryOrFragmentAsSent) {
    struct Case {
        std::string_view target;
        std::string_view path;
    };
    const Case cases[] = {
        {"/", "/"},
        {"/?a=b", "/"},
        {"/plot?x=1", "/plot"},
        {"/Plot/?x=1", "/Plot/"},
        {"/a#b?c", "/a"},
        {"/a?b#c", "/a"},
        {"/%70lot", "/%70lot"},
        {"/x/../plot", "/x/../plot"},
        {"//", "//"},
        {"//host/plot", "//host/plot"},
        {"*", "*"},
        {"/caf\xc3\xa9", "/caf\xc3\xa9"},
        {"?only", ""},
    };
    // With a Host header present, "//host/plot" stays whole; the same target without one loses
    // "//host" in the next test.
    for (const Case& c : cases) EXPECT_EQ(request_path(c.target, localhost), c.path) << c.target;
}

TEST(RequestPath, DropsSchemeAndHostOfAbsoluteTargetsAndOfHostlessRequests) {
    struct Case {
        std::string_view target;
        std::optional<std::string_view> host;
        std::string_view path;
    };
    const Case cases[] = {
        {"http://example.com/plot?x=1", localhost, "/plot"},
        {"http://example.com/plot?x=1", no_host, "/plot"},
        {"http://example.com", localhost, "/"},
        {"HTTP://Example.com/Plot/", localhost, "/Plot/"},
        {"http://example.com?x=1", localhost, ""},  // the host ends at '?', and the rest has no path
        {"//", no_host, "/"},
        {"//host/plot", no_host, "/plot"},
        {"/plot", no_host, "/plot"},
        {"/a//b", no_host, "/a//b"},          // a '/' ahead of the "//": no scheme
        {"/x?u=http://h/y", localhost, "/x"},  // the same, with "://" in the query
        {"*", no_host, "*"},
    };
    for (const Case& c : cases) EXPECT_EQ(request_path(c.target, c.host), c.path) << c.target;
}

TEST(RequestPath, IsEmptyForControlBytesOrAHostHeaderThatIsNoHost) {
    struct Case {
        std::string_view target;
        std::optional<std::string_view> host;
        std::string_view path;
    };
    using namespace std::string_view_literals;
    // The sv suffix keeps the NUL inside "/a\0b" as part of a four-byte view; built from a plain
    // pointer, the view would end at the NUL and read "/a".
    const Case cases[] = {
        {"/a\x1b[31m", localhost, ""},
        {"/a\tb", localhost, ""},
        {"/a?q=\x7f", localhost, ""},
        {"/a\0b"sv, localhost, ""},
        {"/plot", "example.com", "/plot"},
        {"/plot", "127.0.0.1:8000", "/plot"},
        {"/plot", "[::1]:8000", "/plot"},
        {"/plot", "[::1]", "/plot"},
        {"/plot", "host:", "/plot"},
        {"/plot", "", "/plot"},  // what a client sends when the target names no host
        {"/plot", "bad host", ""},
        {"/plot", "host:80x", ""},
        {"/plot", "host:80:81", ""},
        {"/plot", "a/b", ""},
        {"/plot", "[::1", ""},
        {"/plot", "[]", ""},
        {"/plot", "[::1]x", ""},
        {"/plot", "[::g]", ""},
        {"/plot", "h\x1b", ""},
        {"http://example.com/plot", "bad host", ""},
    };
    // value_or prints "-" for a case with no Host header.
    for (const Case& c : cases) EXPECT_EQ(request_path(c.target, c.host), c.path) << c.target << " " << c.host.value_or("-");
}

// Percent escapes are lower-cased but not decoded, so "/%7A" becomes "/%7a", and the bytes of
// "/\xc3\x89" are left as they are. Dropping every trailing slash turns "//" into "", while "/"
// alone is kept.
TEST(RoutingKey, LowerCasesAndDropsTrailingSlashes) {
    struct Case {
        std::string_view path;
        std::string_view key;
    };
    const Case cases[] = {
        {"/", "/"},        {"//", ""},          {"/PLOT", "/plot"}, {"/plot/", "/plot"}, {"/plot//", "/plot"},
        {"/Plot/", "/plot"}, {"", ""},          {"*", "*"},         {"/%7A", "/%7a"},    {"/\xc3\x89", "/\xc3\x89"},
        {"/a//b/", "/a//b"},
    };
    for (const Case& c : cases) EXPECT_EQ(routing_key(c.path), c.key) << c.path;
}

// An empty name stands for the root "/", and "//" still comes out empty, just as its key does.
TEST(RoutingPath, PutsASlashInFrontThenActsAsTheKey) {
    EXPECT_EQ(web::routing_path(""), "/");
    EXPECT_EQ(web::routing_path("/"), "/");
    EXPECT_EQ(web::routing_path("static"), "/static");
    EXPECT_EQ(web::routing_path("/Static/"), "/static");
    EXPECT_EQ(web::routing_path("//"), "");
}

}  // namespace
