// The two pages as a client over loopback sees them, from a server set up as the entry
// point sets it up: our templates in the layout `base_`, and the page routes.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "handlers.hpp"
#include "helpers.hpp"
#include "tests/support/test_server.hpp"

namespace {

web::Config config_over(const web::FileTree& templates) {
    web::Config config;
    config.views = TemplateEngine(templates);
    config.views_layout = "base_";
    return config;
}

/// The answer to one request on a connection of its own, without its Date line.
std::string ask(const support::TestServer& server, std::string_view request_line) {
    const std::string answer =
        support::exchange(server.port(), std::string(request_line) + "\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    return std::regex_replace(answer, std::regex("Date: [^\r]*\r\n"), "");
}

std::string head_of(std::string_view answer) { return std::string(answer.substr(0, answer.find("\r\n\r\n") + 4)); }

TEST(PagesOverSockets, AnswerGetAndHeadWithTheWholePage) {
    const support::TestServer server(AddRoutes, config_over(EmbeddedTemplates()));
    struct Case {
        std::string_view path;
        std::size_t length;
    };
    for (const Case& c : {Case{"/", 9092}, Case{"/plot", 5696}, Case{"/PLOT/?x=1", 5696}}) {
        const std::string get = ask(server, "GET " + std::string(c.path) + " HTTP/1.1");
        const std::string expected_head = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                          std::to_string(c.length) + "\r\nConnection: close\r\n\r\n";
        EXPECT_EQ(head_of(get), expected_head) << c.path;
        EXPECT_EQ(get.size(), expected_head.size() + c.length) << c.path;
        EXPECT_TRUE(get.ends_with("</html>\n")) << c.path;
        EXPECT_EQ(ask(server, "HEAD " + std::string(c.path) + " HTTP/1.1"), expected_head) << c.path;
    }
}

TEST(PagesOverSockets, AnswerAFailedRenderWithItsErrorAlone) {
    static const web::EmbeddedFile files[] = {{"templates/index.html", "<p>never sent</p>\n"}};
    const web::FileTree without_layout(files);
    const support::TestServer server(AddRoutes, config_over(without_layout));
    const std::string text = "failed to render: render: LayoutName base_ does not exist";
    EXPECT_EQ(ask(server, "GET / HTTP/1.1"),
              "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                  std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text);
}

}  // namespace
