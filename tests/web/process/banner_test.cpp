/*
 * Checks the startup banner that web::banner builds from a Facts value. The plain form, with
 * colour codes stripped, must match a fixed box exactly, and the coloured form must wrap the
 * values in cyan on grey. Each box line must keep one display width whatever the name, port,
 * handler count or pid. display_width must count wide characters as two columns, and write must
 * print the banner only when the pre-forked child marker in the environment is anything other than
 * exactly "1".
 */
#include "web/process/banner.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

#include "tests/support/captured_output.hpp"
#include "web/base/console.hpp"

namespace {

using web::banner::Facts;

// The rule is 51 box-drawing characters: each takes three bytes in UTF-8 but one column, so widths
// are checked with display_width and never with size().
const std::string rule = [] {
    std::string r;
    for (int i = 0; i < 51; ++i) r += "─";
    return r;
}();
const std::string top = " ┌" + rule + "┐";
const std::string bottom = " └" + rule + "┘";

std::string spaces(int n) { return std::string(n, ' '); }

/// The plain banner's lines, without the line feeds.
std::vector<std::string> plain_lines(const Facts& facts) {
    // Colours are stripped before splitting so lines compare as plain text. The banner starts with
    // "\n" and ends with "\n\n", so getline yields an empty first line, eight box lines and an
    // empty last line.
    std::istringstream in(web::console::strip_colours(web::banner::text(facts)));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::size_t columns(const std::string& line) { return web::banner::display_width(line); }

TEST(Banner, PlainFormIsTheWorkedExample) {
    // Inside " │ " and " │ " there are 49 columns, so the 13-column name gets 18 spaces on each
    // side: 18 + 13 + 18 = 49.
    const std::string expected = "\n" + top + " \n" +                                   //
                                 " │ " + spaces(18) + "Thirteen cols" + spaces(18) + " │ \n" +  //
                                 " │               http://127.0.0.1:8000               │ \n"
                                 " │       (bound on host 0.0.0.0 and port 8000)       │ \n"
                                 " │                                                   │ \n"
                                 " │ Handlers ............. 6  Processes ........... 1 │ \n"
                                 " │ Prefork ....... Disabled  PID ............. 12345 │ \n" +
                                 bottom + " \n\n";
    // Facts leaves the process count and prefork unset, yet the expected text shows Processes 1
    // and Prefork Disabled.
    const Facts facts{.name = "Thirteen cols", .handler_count = 6, .port = 8000, .pid = 12345};
    EXPECT_EQ(web::console::strip_colours(web::banner::text(facts)), expected);
}

TEST(Banner, ColouredFormMarksTheValuesInCyanOnGrey) {
    const std::string g(web::console::grey), c(web::console::cyan), r(web::console::reset);
    // Every line opens with the grey code, and the first line carries it twice. Values switch to
    // cyan and back to grey, and the only reset comes after the bottom border, before its trailing
    // space.
    const std::string expected = "\n" + g + g + top + " \n" +                                                 //
                                 g + " │ " + spaces(18) + c + "Thirteen cols" + g + spaces(18) + " │ \n" +    //
                                 g + " │               http://127.0.0.1:8000               │ \n" +             //
                                 g + " │       (bound on host 0.0.0.0 and port 8000)       │ \n" +             //
                                 g + " │" + spaces(51) + "│ \n" +                                             //
                                 g + " │ Handlers ............. " + c + "6" + g + "  Processes ........... " + c +
                                 "1" + g + " │ \n" +  //
                                 g + " │ Prefork ....... Disabled  PID ............. " + c + "12345" + g + " │ \n" +
                                 g + bottom + r + " \n\n";
    const Facts facts{.name = "Thirteen cols", .handler_count = 6, .port = 8000, .pid = 12345};
    EXPECT_EQ(web::banner::text(facts), expected);
}

// Padding is split with the odd space on the right: a 12-column name leaves 37, giving 18 left and
// 19 right, and a 10-column name gives 19 and 20. The dotted fields keep fixed halves of 24 and 23
// columns around two spaces, so the dots shrink as digits grow: "Handlers ............ 12" is
// still 24.
TEST(Banner, EveryBoxLineStaysFiftyFourColumnsWide) {
    const struct {
        Facts facts;
        std::size_t line;  ///< of the plain output, counted from 0
        std::string expected;
    } cases[] = {
        {{.name = "Twelve cols!", .handler_count = 6, .port = 8000, .pid = 1},
         2,
         " │ " + spaces(18) + "Twelve cols!" + spaces(19) + " │ "},
        {{.name = "日本語 v1.0", .handler_count = 6, .port = 8000, .pid = 1},  // 11 columns
         2,
         " │ " + spaces(19) + "日本語 v1.0" + spaces(19) + " │ "},
        {{.name = "日本語v1.0", .handler_count = 6, .port = 8000, .pid = 1},  // 10 columns
         2,
         " │ " + spaces(19) + "日本語v1.0" + spaces(20) + " │ "},
        {{.handler_count = 8, .port = 8000, .pid = 1},
         6,
         " │ Handlers ............. 8  Processes ........... 1 │ "},
        {{.handler_count = 12, .port = 8000, .pid = 1},
         6,
         " │ Handlers ............ 12  Processes ........... 1 │ "},
        {{.handler_count = 6, .port = 8000, .pid = 1234567},
         7,
         " │ Prefork ....... Disabled  PID ........... 1234567 │ "},
        {{.handler_count = 6, .port = 54321, .pid = 1},
         3,
         " │              http://127.0.0.1:54321               │ "},
        {{.handler_count = 6, .port = 54321, .pid = 1},
         4,
         " │      (bound on host 0.0.0.0 and port 54321)       │ "},
        {{.handler_count = 6, .port = 80, .pid = 1},
         3,
         " │                http://127.0.0.1:80                │ "},
    };
    // Besides the chosen line, each case checks the empty first and last lines and the 55-column
    // width of all eight box lines.
    for (const auto& c : cases) {
        const std::vector<std::string> lines = plain_lines(c.facts);
        ASSERT_EQ(lines.size(), 10u);
        EXPECT_EQ(lines.at(c.line), c.expected);
        EXPECT_EQ(lines.front(), "");
        EXPECT_EQ(lines.back(), "");
        for (std::size_t i = 1; i <= 8; ++i) EXPECT_EQ(columns(lines[i]), 55u) << "line " << i << ": " << lines[i];
    }
}

// "für" and "─│┌" use multibyte UTF-8 but count one column per character. CJK, Hangul, fullwidth
// and emoji characters count two.
TEST(Banner, DisplayWidthCountsWideCharactersTwice) {
    const struct {
        std::string_view text;
        std::size_t width;
    } cases[] = {{"", 0}, {"Tellaweb v1.0", 13}, {"für", 3}, {"─│┌", 3}, {"日本", 4}, {"한글", 4}, {"ｗ", 2}, {"😀", 2}};
    for (const auto& c : cases) EXPECT_EQ(web::banner::display_width(c.text), c.width) << c.text;
}

// Only exactly "1" marks a pre-forked child, which writes no banner.
TEST(Banner, WrittenUnlessThePreforkedChildMarkerIsOne) {
    const std::string marker(web::banner::preforked_child_marker);
    const struct {
        std::optional<std::string> value;
        bool written;
    } cases[] = {{std::nullopt, true}, {"", true}, {"1", false}, {"true", true}, {"01", true}, {"1 ", true}};
    // write is given only the handler count and port, so the expected banner fills in server_name
    // and this process's pid as write is expected to.
    const std::string expected = web::console::strip_colours(web::banner::text(
        {.name = web::banner::server_name, .handler_count = 6, .port = 8000, .pid = ::getpid()}));
    for (const auto& c : cases) {
        if (c.value) {
            ::setenv(marker.c_str(), c.value->c_str(), 1);
        } else {
            ::unsetenv(marker.c_str());
        }
        std::string written;
        {
            // The captured descriptor is not a terminal, so write emits no colour codes, which is
            // why the expected text is stripped.
            support::CapturedOutput output(STDOUT_FILENO);  // a memory file: no colours
            web::banner::write(6, 8000);
            written = output.text();
        }
        EXPECT_EQ(written, c.written ? expected : "") << c.value.value_or("unset");
    }
    ::unsetenv(marker.c_str());
}

}  // namespace
