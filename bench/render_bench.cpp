// The cost of one page render, layout included, as the handlers ask for it: the home page
// (303 numbers, 202 of them through printf) and the plot page (202 doubles as JSON). For
// scale, the same 303 numbers through a plain std::to_chars loop, and the plot page's 202
// doubles through write_shortest alone.

#include <benchmark/benchmark.h>

#include <charconv>
#include <span>
#include <string>
#include <string_view>

#include "data/data.hpp"
#include "helpers.hpp"
#include "web/tmpl/engine.hpp"
#include "web/tmpl/number_format.hpp"

namespace {

void render_page(benchmark::State& state, std::string_view page) {
    const auto engine = TemplateEngine(EmbeddedTemplates());
    if (web::Result failed = engine->load()) {
        state.SkipWithError(failed->text.c_str());
        return;
    }
    web::tmpl::Binding binding;
    binding.set("sindata", web::tmpl::Rows(std::span(data::Get())));
    const std::string_view layouts[] = {"base_"};
    std::string out;
    for (auto _ : state) {
        out.clear();  // as a pooled buffer: emptied, its storage kept
        if (web::Result failed = engine->render(out, page, binding, layouts)) state.SkipWithError(failed->text.c_str());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

void BM_RenderHomePage(benchmark::State& state) { render_page(state, "index"); }
BENCHMARK(BM_RenderHomePage);

void BM_RenderPlotPage(benchmark::State& state) { render_page(state, "plot"); }
BENCHMARK(BM_RenderPlotPage);

void BM_ToCharsHomePageNumbers(benchmark::State& state) {
    const auto& table = data::Get();
    char text[32];
    for (auto _ : state) {
        std::size_t written = 0;
        for (std::size_t i = 0; i < table.size(); ++i) {
            written += static_cast<std::size_t>(std::to_chars(text, text + sizeof text, i).ptr - text);
            written += static_cast<std::size_t>(
                std::to_chars(text, text + sizeof text, table[i][0], std::chars_format::fixed, 1).ptr - text);
            written += static_cast<std::size_t>(
                std::to_chars(text, text + sizeof text, table[i][1], std::chars_format::fixed, 3).ptr - text);
        }
        benchmark::DoNotOptimize(written);
    }
}
BENCHMARK(BM_ToCharsHomePageNumbers);

void BM_ShortestPlotPageNumbers(benchmark::State& state) {
    const auto& table = data::Get();
    char text[web::tmpl::shortest_room];
    for (auto _ : state) {
        std::size_t written = 0;
        for (const data::data_t& row : table)
            for (double value : row) written += static_cast<std::size_t>(web::tmpl::write_shortest(text, value) - text);
        benchmark::DoNotOptimize(written);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2 * table.size()));
}
BENCHMARK(BM_ShortestPlotPageNumbers);

}  // namespace
