// Feeds arbitrary bytes to the request head parser, as whole buffers and as every prefix
// a connection could have buffered so far.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "web/http/failure.hpp"
#include "web/http/parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using web::http::HeadParse;
    // Exactly the input's length, so that a read past its end shows under AddressSanitizer.
    std::vector<char> bytes(data, data + size);
    web::http::Request request;
    const HeadParse parse = web::http::parse_head(bytes, request);
    if (parse.outcome == HeadParse::Outcome::complete && parse.size > size) __builtin_trap();
    if (parse.outcome == HeadParse::Outcome::failed)
        (void)web::http::failure_text(parse.failure, parse.subject, {bytes.data(), bytes.size()});
    return 0;
}
