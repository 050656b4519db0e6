// Drives the whole connection layer with arbitrary bytes over an in-memory stream: the
// client's bytes arrive in reads whose sizes the first byte picks, and the routes are the
// application's own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "handlers.hpp"
#include "helpers.hpp"
#include "tests/support/serve_memory.hpp"
#include "web/server.hpp"

namespace {

const web::Server& server() {
    static web::Server* instance = [] {
        auto* s = new web::Server(web::Config{
            .views = TemplateEngine(EmbeddedTemplates()), .views_layout = "base_", .body_limit = 4096});
        s->use("/static", GetStaticFs());
        AddRoutes(*s);
        return s;
    }();
    return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] % 64 + 1;
    std::vector<std::string> pieces;
    for (std::size_t at = 1; at < size; at += piece)
        pieces.emplace_back(reinterpret_cast<const char*>(data) + at, std::min(piece, size - at));
    (void)support::serve_memory(server(), std::move(pieces));
    return 0;
}
