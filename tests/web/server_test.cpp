/*
 * Checks that building a web::Server loads its views, writing nothing to standard error when every
 * template parses and one warning line when one fails.
 */
#include "web/server.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "tests/support/captured_output.hpp"
#include "web/tmpl/engine.hpp"

namespace {

/// What creating a server with templates of these files writes on standard error.
std::string creation_errors(std::span<const web::EmbeddedFile> files) {
    web::Config config;
    config.views = std::make_shared<web::tmpl::Engine>(web::FileTree(files), ".html");
    // Capturing starts before the server exists, since the load and its warning come while it is
    // being built.
    support::CapturedOutput errors(STDERR_FILENO);
    web::Server server(std::move(config));
    return errors.text();
}

TEST(Server, CreationLoadsTheTemplatesQuietly) {
    static constexpr web::EmbeddedFile files[] = {{"page.html", "<p>hello</p>"}};
    EXPECT_EQ(creation_errors(files), "");
}

TEST(Server, CreationWarnsOnceWhenTheTemplatesFailToLoad) {
    static constexpr web::EmbeddedFile files[] = {{"broken.html", "<p>{{</p>"}};
    const std::string errors = creation_errors(files);
    EXPECT_TRUE(std::regex_match(errors, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{6} server\.cpp:\d+: )"
                                                    R"(\[Warn\] failed to load views: [^\n]+\n)")))
        << errors;
}

}  // namespace
