// Loads arbitrary bytes as a page template inside a small layout and, when it loads,
// renders it with a binding of every kind of value. Each range over the 3-row table
// triples the work inside it, so a page of twenty nested ranges would run 3^20 times and
// outlast any time limit: the templates are our own files and need no such bound, but the
// harness skips pages with more ranges than a few, so that a long run reports real faults.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "web/base/file_tree.hpp"
#include "web/tmpl/engine.hpp"
#include "web/tmpl/value.hpp"

namespace {

constexpr std::size_t max_ranges = 4;

std::size_t count_of(std::string_view text, std::string_view word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) ++count;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    if (count_of(page, "range") > max_ranges) return 0;
    static constexpr std::array<std::array<double, 2>, 3> table{{{0, 0}, {0.1, 0.09983341664682815}, {-2.5, 1e300}}};
    const web::EmbeddedFile files[] = {
        {"base_.html", "<main>{{ embed }}</main>\n"},
        {"page.html", page},
    };
    web::tmpl::Engine engine(web::FileTree(files), ".html");
    if (engine.load()) return 0;

    web::tmpl::Binding binding;
    binding.set("sindata", web::tmpl::Rows(std::span(table)));
    binding.set("text", std::string_view("<script>\"'&+\u2028</script>"));
    binding.set("number", 12.5);
    binding.set("count", std::int64_t{-7});
    std::string out;
    const std::string_view layouts[] = {"base_"};
    (void)engine.render(out, "page", binding, layouts);
    return 0;
}
