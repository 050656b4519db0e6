// Feeds arbitrary bytes to the chunked body decoder, split where the first byte says, as
// the pieces of a body arrive one read at a time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "web/http/chunked.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] % 16 + 1;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    web::http::ChunkedDecoder decoder(1024, 64);
    std::string body, pending;
    for (std::size_t at = 0; at < input.size(); at += piece) {
        pending.append(input.substr(at, piece));
        const auto step = decoder.decode(pending, body);
        if (step.consumed > pending.size() || body.size() > 1024) __builtin_trap();
        pending.erase(0, step.consumed);
        if (step.outcome != web::http::ChunkedDecoder::Step::Outcome::need_more) break;
    }
    return 0;
}
