#include "web/http/quote.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "web/http/printable.hpp"

namespace web::http {
namespace {

constexpr std::size_t quoted_whole_limit = 400;
constexpr std::size_t quoted_end_size = 200;

/// The short escapes, by byte.
constexpr std::array<std::pair<char, char>, 9> short_escapes{{
    {'\a', 'a'}, {'\b', 'b'}, {'\f', 'f'}, {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'}, {'\v', 'v'}, {'"', '"'}, {'\\', '\\'},
}};

/// One decoded UTF-8 character and its length in bytes.
struct Decoded {
    char32_t c;
    std::size_t size;
};

/// The lead byte of a multi-byte UTF-8 character: its pattern, the length it announces and
/// the smallest value of that length (anything less is an overlong form).
struct Lead {
    unsigned char mask;
    unsigned char pattern;
    std::size_t size;
    char32_t smallest;
};

constexpr std::array<Lead, 3> multi_byte_leads{{
    {0xE0, 0xC0, 2, 0x80},
    {0xF0, 0xE0, 3, 0x800},
    {0xF8, 0xF0, 4, 0x10000},
}};

/// The well-formed UTF-8 character at the front of `bytes`; nothing for an invalid one
/// (overlong forms, surrogates and values past U+10FFFF included).
std::optional<Decoded> decode_utf8(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (byte(0) < 0x80) return Decoded{byte(0), 1};
    const auto* lead = std::find_if(multi_byte_leads.begin(), multi_byte_leads.end(),
                                    [&](const Lead& l) { return (byte(0) & l.mask) == l.pattern; });
    if (lead == multi_byte_leads.end() || bytes.size() < lead->size) return std::nullopt;
    char32_t c = byte(0) & static_cast<unsigned char>(~lead->mask);
    for (std::size_t i = 1; i < lead->size; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    if (c < lead->smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    return Decoded{c, lead->size};
}

void append_hex(std::string& out, char32_t value, int digits) {
    constexpr std::string_view hex = "0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hex[(value >> shift) & 0xF];
}

}  // namespace

std::string quote(std::string_view bytes) {
    std::string out = "\"";
    while (!bytes.empty()) {
        const std::optional<Decoded> decoded = decode_utf8(bytes);
        if (!decoded) {
            out += "\\x";
            append_hex(out, static_cast<unsigned char>(bytes[0]), 2);
            bytes.remove_prefix(1);
            continue;
        }
        const char32_t c = decoded->c;
        const auto* escape = std::find_if(short_escapes.begin(), short_escapes.end(),
                                          [&](const auto& entry) { return char32_t(static_cast<unsigned char>(entry.first)) == c; });
        if (escape != short_escapes.end()) {
            out += '\\';
            out += escape->second;
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            append_hex(out, c, 2);
        } else if (is_printable(c)) {
            out.append(bytes.substr(0, decoded->size));
        } else if (c < 0x10000) {
            out += "\\u";
            append_hex(out, c, 4);
        } else {
            out += "\\U";
            append_hex(out, c, 8);
        }
        bytes.remove_prefix(decoded->size);
    }
    out += '"';
    return out;
}

std::string quote_buffer(std::string_view bytes) {
    if (bytes.size() <= quoted_whole_limit) return quote(bytes);
    return quote(bytes.substr(0, quoted_end_size)) + "..." + quote(bytes.substr(bytes.size() - quoted_end_size));
}

}  // namespace web::http
