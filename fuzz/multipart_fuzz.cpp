// Checks arbitrary bytes as a multipart form; the first line of the input is the boundary.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "web/http/multipart.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\n');
    if (end == std::string_view::npos || end == 0) return 0;
    (void)web::http::check_form(input.substr(end + 1), input.substr(0, end));
    return 0;
}
