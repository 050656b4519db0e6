#include "web/base/console.hpp"

#include <unistd.h>

#include <algorithm>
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
    // Whole runs between escapes: a line holds a handful of sequences among many plain bytes.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t escape = std::min(text.find('\x1b', i), text.size());
        out.append(text, i, escape - i);
        i = escape + 1;
        if (i < text.size() && text[i] == '[') {
            for (++i; i < text.size() && !ends_sequence(text[i]);) ++i;
        }
        ++i;  // the sequence's last byte, or the byte after a lone ESC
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
