#pragma once

#include <string>
#include <string_view>

/// The start-up banner: a box with the server's name, the address to open, the bound
/// port, the handler count and the process id.
namespace web::banner {

/// Our server's name and version, as the banner shows it.
inline constexpr std::string_view server_name = "Tellaweb v1.0";

/// The environment variable that, set to "1", marks a pre-forked child, which writes no banner.
inline constexpr std::string_view preforked_child_marker = "TELLAWEB_PREFORK_CHILD";

/// What the banner shows.
struct Facts {
    std::string_view name = server_name;
    unsigned handler_count = 0;
    unsigned short port = 0;
    long pid = 0;
};

/// The banner with its colours: an empty line, the box of eight lines, an empty line.
std::string text(const Facts& facts);

/// Writes the banner for this process in one piece to standard output, plain when
/// standard output shows no colours, unless the process is a pre-forked child.
void write(unsigned handler_count, unsigned short port);

/// The width of `text` in terminal columns: a wide East Asian character counts two.
std::size_t display_width(std::string_view text);

}  // namespace web::banner
