// Drives the whole connection layer with arbitrary bytes over an in-memory stream: the
// client's bytes arrive in reads whose sizes the first byte picks, and the tests' echo
// handler answers, with a small body limit so that bodies past it come often.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/web/http/session_fixture.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const EchoServer echo({.body_limit = 4096});
    if (size == 0) return 0;
    const std::size_t piece = data[0] % 64 + 1;
    std::vector<std::string> pieces;
    for (std::size_t at = 1; at < size; at += piece)
        pieces.emplace_back(reinterpret_cast<const char*>(data) + at, std::min(piece, size - at));
    (void)echo.serve(std::move(pieces));
    return 0;
}
