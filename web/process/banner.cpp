#include "web/process/banner.hpp"

#include <unistd.h>

#include <cstdlib>

#include "web/base/console.hpp"

namespace web::banner {
namespace {

constexpr int inner_width = 49;  // between " │ " and " │"

/// Code points that a terminal shows two columns wide.
struct Range {
    char32_t first, last;
};
constexpr Range wide_ranges[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

bool is_wide(char32_t c) {
    for (const Range& r : wide_ranges)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

/// The padding on each side of a text `width` columns wide: a single space when none is left.
std::string side_padding(std::size_t width) {
    const int p = (inner_width - static_cast<int>(width)) / 2;
    return std::string(p > 0 ? p : 1, ' ');
}

/// Lines 3 and 4: the text centred, and one more space when it still falls short.
std::string centred(const std::string& text) {
    const std::string pad = side_padding(text.size());
    std::string out = pad + text + pad;
    if (out.size() < inner_width) out += ' ';
    return out;
}

/// "value(s, w)": dots for the width that `s` leaves, a space, then `s` (in cyan when
/// `highlight`).
std::string value(std::string_view s, std::size_t width, bool highlight) {
    std::string out(width > s.size() ? width - s.size() : 0, '.');
    out += ' ';
    if (!highlight) return out.append(s);
    return out.append(console::cyan).append(s).append(console::grey);
}

}  // namespace

std::size_t display_width(std::string_view text) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) c = (c << 6) | (text[i + k] & 0x3F);
        width += is_wide(c) ? 2 : 1;
        i += length;
    }
    return width;
}

std::string text(const Facts& facts) {
    const std::string grey(console::grey);
    const std::string rule = repeat("─", inner_width + 2);
    const std::string port = std::to_string(facts.port);

    // The name: even widths below 59 get one more space after it, so that the box closes.
    const std::size_t name_width = display_width(facts.name);
    const std::string pad = side_padding(name_width);
    std::string name_line = pad;
    name_line.append(console::cyan).append(facts.name).append(console::grey).append(pad);
    if (name_width % 2 == 0 && name_width < 59) name_line += ' ';

    std::string out = "\n";
    auto line = [&](const std::string& body) { out += grey + body + " \n"; };
    out += grey;
    line(" ┌" + rule + "┐");
    line(" │ " + name_line + " │");
    line(" │ " + centred("http://127.0.0.1:" + port) + " │");
    line(" │ " + centred("(bound on host 0.0.0.0 and port " + port + ")") + " │");
    line(" │" + std::string(inner_width + 2, ' ') + "│");
    line(" │ Handlers " + value(std::to_string(facts.handler_count), 14, true) + "  Processes " + value("1", 12, true) +
         " │");
    line(" │ Prefork ." + value("Disabled", 14, false) + "  PID ...." + value(std::to_string(facts.pid), 14, true) +
         " │");
    out += grey + " └" + rule + "┘" + std::string(console::reset) + " \n";
    out += "\n";
    return out;
}

void write(unsigned handler_count, unsigned short port) {
    const char* marker = std::getenv(std::string(preforked_child_marker).c_str());
    if (marker != nullptr && std::string_view(marker) == "1") return;
    const std::string coloured = text({.handler_count = handler_count, .port = port, .pid = ::getpid()});
    console::write_all(STDOUT_FILENO, console::stdout_has_colours() ? coloured : console::strip_colours(coloured));
}

}  // namespace web::banner
