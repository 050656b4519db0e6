// Loads arbitrary bytes as a page template inside a small layout and, when it loads,
// renders it with a binding of every kind of value.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "web/base/file_tree.hpp"
#include "web/tmpl/engine.hpp"
#include "web/tmpl/value.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr std::array<std::array<double, 2>, 3> table{{{0, 0}, {0.1, 0.09983341664682815}, {-2.5, 1e300}}};
    const web::EmbeddedFile files[] = {
        {"base_.html", "<main>{{ embed }}</main>\n"},
        {"page.html", {reinterpret_cast<const char*>(data), size}},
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
