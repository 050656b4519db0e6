// The home page and the plot page as the handlers render them, through the request context.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "data/data.hpp"
#include "handlers.hpp"
#include "helpers.hpp"
#include "web/router.hpp"
#include "web/server.hpp"
#include "web/tmpl/engine.hpp"

namespace {

/// What a handler left in the response, or in its error.
struct Answer {
    web::Result result;
    web::http::Response response;
};

/// The server's settings as the entry point makes them: our templates, the layout `base_`.
web::Config page_config(std::shared_ptr<web::tmpl::Engine> views = TemplateEngine(EmbeddedTemplates())) {
    web::Config config;
    config.views = std::move(views);
    config.views_layout = "base_";
    if (web::Result failed = config.views->load()) ADD_FAILURE() << failed->text;
    return config;
}

Answer run(const web::Handler& handler, const web::Config& config) {
    static const web::Router router;
    web::http::Request request;
    request.method = "GET";
    request.target = "/";
    Answer answer;
    web::Context context(request, answer.response, "127.0.0.1", router, config);
    answer.result = handler(context);
    return answer;
}

std::string_view layout() { return EmbeddedTemplates().open("templates/base_.html")->bytes; }

/// The page's own output: what stands between the start and the end tag of `main`.
std::string_view main_content(std::string_view page) {
    const std::string_view start = "<main class=\"col-7\">";
    const std::size_t from = page.find(start) + start.size();
    return page.substr(from, page.rfind("</main>") - from);
}

std::size_t count(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

/// The home page written out independently: the layout's text around the table's rows,
/// formatted by the C library.
std::string expected_home_page() {
    std::string page_text =
        "<h1>Tellavinade</h1>\n<p>Willkommen!</p>\n"
        "<p>Hier findest Du die Sinuswerte der Zahlen von 0 bis 10 als Tabelle,\n"
        "  einen Plot findest Du unter <a href=\"/plot\">/plot</a>. Viel Spa\xC3\x9F! </p>\n"
        "<table class=\"nicetable\">\n  <tr>\n    <th>Index</th>\n    <th>Wert</th>\n    <th>Sinus</th>\n  </tr>\n  ";
    const auto& table = data::Get();
    for (std::size_t i = 0; i < table.size(); ++i) {
        char row[160];
        std::snprintf(row, sizeof row, "\n  <tr>\n    <td>%zu</td>\n    <td>%.1f</td>\n    <td>%.3f</td>\n  </tr>\n  ", i,
                      table[i][0], table[i][1]);
        page_text += row;
    }
    page_text += "\n</table>\n";
    const std::size_t embed = layout().find("{{ embed }}");
    return std::string(layout().substr(0, embed)) + page_text + std::string(layout().substr(embed + 11));
}

TEST(HomePage, IsTheTableInTheLayout) {
    const Answer answer = run(IndexHandler, page_config());
    ASSERT_FALSE(answer.result) << answer.result->text;
    EXPECT_EQ(answer.response.status, 200);
    EXPECT_EQ(answer.response.content_type, "text/html; charset=utf-8");
    const std::string_view body = answer.response.body();
    EXPECT_EQ(body.size(), 9092u);
    EXPECT_EQ(body, expected_home_page());

    const std::string_view page = main_content(body);
    EXPECT_EQ(page.size(), 7393u);
    EXPECT_EQ(count(page, "\n"), 618u);
    EXPECT_EQ(count(page, "\n  \n"), 102u);  // before each data row, and before the table's end tag
    EXPECT_TRUE(page.starts_with("<h1>") && page.ends_with("\n  \n</table>\n"));
    EXPECT_EQ(body.size() - page.size(), 1699u);
}

TEST(HomePage, ShowsTheTellingRows) {
    const std::string body(run(IndexHandler, page_config()).response.body());
    struct Row {
        const char* index;
        const char* x;
        const char* sine;
    };
    for (const Row& row : {Row{"0", "0.0", "0.000"}, {"1", "0.1", "0.100"}, {"10", "1.0", "0.841"}, {"16", "1.6", "1.000"},
                           {"26", "2.6", "0.516"}, {"32", "3.2", "-0.058"}, {"47", "4.7", "-1.000"}, {"100", "10.0", "-0.544"}}) {
        const std::string cells = std::string("<td>") + row.index + "</td>\n    <td>" + row.x + "</td>\n    <td>" + row.sine + "</td>";
        EXPECT_NE(body.find(cells), std::string::npos) << cells;
    }
    EXPECT_EQ(count(body, "<td>-"), 37u);
    EXPECT_EQ(count(body, "-0.000"), 0u);
    for (int tenth = 0; tenth <= 100; ++tenth)
        EXPECT_EQ(count(body, "<td>" + std::to_string(tenth / 10) + "." + std::to_string(tenth % 10) + "</td>"), 1u) << tenth;
}

TEST(PlotPage, HoldsTheTableAsJsonInItsScript) {
    const Answer answer = run(PlotHandler, page_config());
    ASSERT_FALSE(answer.result) << answer.result->text;
    EXPECT_EQ(answer.response.status, 200);
    EXPECT_EQ(answer.response.content_type, "text/html; charset=utf-8");
    const std::string_view body = answer.response.body();
    EXPECT_EQ(body.size(), 5696u);

    const std::string_view call = "   $.plot($(\"#plotter\"), [ ";
    const std::size_t line_start = body.find(call);
    ASSERT_NE(line_start, std::string_view::npos);
    const std::string_view line = body.substr(line_start, body.find('\n', line_start) - line_start);
    EXPECT_EQ(line.size(), 3868u);
    const std::string_view after = " ], {});   ";
    ASSERT_TRUE(line.ends_with(after));
    const std::string_view json = line.substr(call.size(), line.size() - call.size() - after.size());
    EXPECT_EQ(json.size(), 3830u);
    EXPECT_TRUE(json.starts_with("[[0,0],[0.1,0.09983341664682815],[0.2,0.19866933079506122],"
                                 "[0.30000000000000004,0.2955202066613396],"));
    EXPECT_TRUE(json.ends_with("[9.89999999999998,-0.45753589377530396],[9.99999999999998,-0.5440211108893535]]"));
    for (std::string_view pair : {"[0.7999999999999999,0.7173560908995228]", "[3.0000000000000013,0.14112000805986588]",
                                  "[3.1000000000000014,0.04158066243328916]", "0.016813900484343496"})
        EXPECT_NE(json.find(pair), std::string_view::npos) << pair;
    EXPECT_EQ(json.find('e'), std::string_view::npos);
    EXPECT_EQ(count(json, "],["), 100u);
}

TEST(Pages, AreTheSameOnEveryRenderAndNeverMix) {
    const web::Config config = page_config();
    const std::string home(run(IndexHandler, config).response.body());
    const std::string plot(run(PlotHandler, config).response.body());
    ASSERT_EQ(home.size(), 9092u);
    ASSERT_EQ(plot.size(), 5696u);
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const bool is_home = (t + i) % 2 == 0;
                const Answer answer = run(is_home ? IndexHandler : PlotHandler, config);
                if (answer.result || answer.response.body() != (is_home ? home : plot)) wrong[t] += 1;
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(std::count(wrong.begin(), wrong.end(), 0), 8);
}

/// An engine over templates of our own, for the failures that our tree never shows.
class BrokenTemplates {
public:
    explicit BrokenTemplates(std::vector<web::EmbeddedFile> files) : files_(std::move(files)) {}
    std::shared_ptr<web::tmpl::Engine> engine() const {
        return TemplateEngine(tree_);
    }

private:
    std::vector<web::EmbeddedFile> files_;
    web::FileTree tree_{files_};
};

TEST(Pages, AnswerNothingOfThePageWhenTheRenderFails) {
    const BrokenTemplates no_layout({{"templates/index.html", "i"}, {"templates/plot.html", "p"}});
    const web::Config config = page_config(no_layout.engine());
    for (const web::Handler& handler : {web::Handler(IndexHandler), web::Handler(PlotHandler)}) {
        const Answer answer = run(handler, config);
        ASSERT_TRUE(answer.result);
        EXPECT_EQ(answer.result->text, "failed to render: render: LayoutName base_ does not exist");
        EXPECT_EQ(answer.result->status, 0);  // answered with 500
        EXPECT_EQ(answer.response.status, 200);
        EXPECT_EQ(answer.response.content_type, "");
        EXPECT_EQ(answer.response.body(), "");
    }
    for (std::string_view page : {"Index", "index.html"}) {
        const Answer answer = run([&](web::Context& context) { return context.render(page, {}); }, config);
        ASSERT_TRUE(answer.result);
        EXPECT_EQ(answer.result->text, "failed to render: render: template " + std::string(page) + " does not exist");
    }
}

TEST(Pages, FailWithoutASecondLoadAfterAFailedLoad) {
    // "plot" comes after the broken "base_" in the walk, so it was never read.
    const BrokenTemplates broken({{"templates/base_.html", "{{ embed"}, {"templates/plot.html", "p"}});
    web::Config config;
    config.views = broken.engine();
    config.views_layout = "base_";
    ASSERT_TRUE(config.views->load());
    for (int i = 0; i < 2; ++i) {
        const Answer answer = run(PlotHandler, config);
        ASSERT_TRUE(answer.result);
        EXPECT_EQ(answer.result->text, "failed to render: render: template plot does not exist");
    }
}

}  // namespace
