#include "web/base/console.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace web::console {
namespace {

bool env_is(const char* name, std::string_view value) {
    const char* v = std::getenv(name);
    return v != nullptr && v == value;
}

bool ends_sequence(char c) { return (c >= '@' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool stdout_has_colours() { return !env_is("TERM", "dumb") && !env_is("NO_COLOR", "1") && isatty(STDOUT_FILENO) == 1; }

std::string strip_colours(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\x1b') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '[') {
            for (i += 2; i < text.size() && !ends_sequence(text[i]);) ++i;
        } else {
            ++i;  // ESC and the byte after it
        }
    }
    return out;
}

int write_all(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return written < 0 ? errno : EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

}  // namespace web::console
