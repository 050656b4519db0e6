#include "web/request_path.hpp"

#include <algorithm>

#include "web/base/ascii.hpp"

namespace web {
namespace {

bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char c) { return is_digit(c) || (ascii::to_lower(c) >= 'a' && ascii::to_lower(c) <= 'f'); }

/// The bytes of a host name or an IPv4 address: letters, digits, '-', '.', '_' and '~'.
bool is_name_byte(char c) {
    return is_digit(c) || (ascii::to_lower(c) >= 'a' && ascii::to_lower(c) <= 'z') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

/// A Host header: a host name, an IPv4 address or a bracketed IPv6 address, then an optional
/// ':' and decimal port ("example.com", "127.0.0.1:8000", "[::1]:8000"). The empty value,
/// which a client sends when the target names no host, counts as valid too.
bool valid_host_header(std::string_view host) {
    std::string_view port;
    if (host.starts_with('[')) {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        const std::string_view address = host.substr(1, close - 1);
        if (!std::all_of(address.begin(), address.end(), [](char c) { return is_hex_digit(c) || c == ':' || c == '.'; }))
            return false;
        port = host.substr(close + 1);
    } else {
        const std::size_t colon = host.find(':');
        const std::string_view name = host.substr(0, colon);
        if (!std::all_of(name.begin(), name.end(), is_name_byte)) return false;
        port = colon == std::string_view::npos ? "" : host.substr(colon);
    }
    if (port.empty()) return true;
    return port.front() == ':' && std::all_of(port.begin() + 1, port.end(), is_digit);
}

/// The target without its scheme and host, when it has them: the part before the first
/// "//" holds no '/', and the host runs up to the next '/' or '?'. ("http://h?x" gives "?x".)
std::string_view without_scheme_and_host(std::string_view target) {
    const std::size_t slashes = target.find("//");
    if (slashes == std::string_view::npos || target.substr(0, slashes).find('/') != std::string_view::npos)
        return target;
    const std::size_t rest = target.find_first_of("/?", slashes + 2);
    return rest == std::string_view::npos ? "/" : target.substr(rest);
}

}  // namespace

std::string_view request_path(std::string_view target, std::optional<std::string_view> host_header) {
    if (std::any_of(target.begin(), target.end(), is_control)) return {};
    if (host_header && !valid_host_header(*host_header)) return {};
    if (!host_header || target.find("://") != std::string_view::npos) target = without_scheme_and_host(target);
    return target.substr(0, target.find_first_of("?#"));
}

std::string routing_key(std::string_view request_path) {
    std::string key(request_path);
    std::transform(key.begin(), key.end(), key.begin(), ascii::to_lower);
    if (key.size() > 1)
        while (!key.empty() && key.back() == '/') key.pop_back();
    return key;
}

std::string routing_path(std::string_view registered_path) {
    if (registered_path.starts_with('/')) return routing_key(registered_path);
    return routing_key("/" + std::string(registered_path));
}

}  // namespace web
