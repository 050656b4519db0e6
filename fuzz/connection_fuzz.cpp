// Drives the whole connection layer with arbitrary bytes over an in-memory stream: the
// client's bytes arrive in reads whose sizes the first byte picks, and a handler that
// answers with what it was given.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/serve_memory.hpp"
#include "web/http/limits.hpp"
#include "web/http/request.hpp"
#include "web/http/response.hpp"

namespace {

/// The server's own limits, but a small body limit, so that bodies past it come often.
constexpr web::http::Limits limits{
    .body_limit = 4096, .concurrency = 256 * 1024, .read_buffer_size = 4096, .write_buffer_size = 4096};

/// Answers with the request's method, target and body, a constant body for "/constant".
void handler(const web::http::Request& request, web::http::Response& response, std::string_view) {
    if (request.target == "/constant") response.set_constant_body("constant");
    else response.set_body(std::string(request.method) + " " + std::string(request.target) + " " + std::string(request.body));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] % 64 + 1;
    std::vector<std::string> pieces;
    for (std::size_t at = 1; at < size; at += piece)
        pieces.emplace_back(reinterpret_cast<const char*>(data) + at, std::min(piece, size - at));
    (void)support::serve_memory(limits, handler, std::move(pieces));
    return 0;
}
