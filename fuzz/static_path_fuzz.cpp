// Looks arbitrary request paths up in the static tree as the static-file handler does.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "helpers.hpp"
#include "web/static_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view request_path(reinterpret_cast<const char*>(data), size);
    const std::string path = web::static_path(request_path, "/static", "/static");
    if (path.empty() || path[0] != '/') __builtin_trap();
    if (const auto entry = EmbeddedStatic().open(std::string_view(path).substr(1)); entry && !entry->is_directory)
        (void)web::content_type_for(path);
    return 0;
}
