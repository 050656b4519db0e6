/*
 * Checks duration_text and request_log_line. A line joins time, status, latency, ip, method, path
 * and error (or "-") with " | ". The latency is right-aligned to 13 characters, and colour codes
 * wrap the status by its class and the method by its name. strip_colours turns that into the plain
 * line.
 */
#include "web/request_log/line.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "web/base/console.hpp"
#include "web/request_log/duration_text.hpp"

namespace {

using namespace std::chrono_literals;
using web::RequestLogFields;
using web::console::strip_colours;

/// The latency field of a plain line: the third of its " | "-separated fields.
std::string latency_field(std::chrono::nanoseconds latency) {
    // The latency is the field between the second and third " | ". In "15:04:06 | 200 |
    // 412.345µs | ..." that field is "    412.345µs".
    const std::string line = strip_colours(web::request_log_line({.time = "15:04:06", .latency = latency}));
    const std::size_t start = line.find(" | ", line.find(" | ") + 3) + 3;
    return line.substr(start, line.find(" | ", start) - start);
}

TEST(DurationText, UsesTheLargestUnitWithExactDecimalsRightAlignedInCharacters) {
    struct Case {
        std::chrono::nanoseconds elapsed;
        std::string_view text;
        std::size_t spaces;
    };
    // The unit is the largest that fits, with exact decimals and trailing zeros dropped. From one
    // minute up, hours, minutes and seconds combine, and zero or negative becomes "0s". Padding
    // counts µ as one character: "1.01µs" is 6 characters, so 7 spaces. Texts of 13 or more
    // characters, like "1h2m3.1234567s", get none and are not cut.
    const Case cases[] = {
        {0ns, "0s", 11},
        {1ns, "1ns", 10},
        {850ns, "850ns", 8},
        {999ns, "999ns", 8},
        {1000ns, "1µs", 10},
        {1010ns, "1.01µs", 7},
        {23456ns, "23.456µs", 5},
        {412345ns, "412.345µs", 4},
        {999999ns, "999.999µs", 4},
        {1ms, "1ms", 10},
        {2ms, "2ms", 10},
        {1000001ns, "1.000001ms", 3},
        {1234567ns, "1.234567ms", 3},
        {999999999ns, "999.999999ms", 1},
        {1s, "1s", 11},
        {1500ms, "1.5s", 9},
        {1200ms, "1.2s", 9},
        {1s + 1ns, "1.000000001s", 1},
        {59s + 999999999ns, "59.999999999s", 0},
        {60s, "1m0s", 9},
        {2min + 3004ms, "2m3.004s", 5},
        {1h, "1h0m0s", 7},
        {1h + 2min + 3123456700ns, "1h2m3.1234567s", 0},
        {100h, "100h0m0s", 5},
        {-5ns, "0s", 11},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(web::duration_text(c.elapsed), c.text) << c.elapsed.count();
        EXPECT_EQ(latency_field(c.elapsed), std::string(c.spaces, ' ') + std::string(c.text)) << c.elapsed.count();
    }
    // The largest nanosecond count still renders in hours without overflowing.
    EXPECT_EQ(web::duration_text(std::chrono::nanoseconds::max()), "2562047h47m16.854775807s");
}

TEST(RequestLogLine, ReadsAsTheWorkedExamplesPlainAndColoured) {
    const RequestLogFields home{.time = "15:04:06", .status = 200, .latency = 412345ns, .ip = "127.0.0.1",
                                .method = "GET", .path = "/"};
    // Only the status and the method are coloured here. The error field is "-" when there is none,
    // and stripping leaves the same layout.
    EXPECT_EQ(web::request_log_line(home),
              "15:04:06 | \x1b[92m200\x1b[0m |     412.345µs | 127.0.0.1 | \x1b[96mGET\x1b[0m | / | -\n");
    EXPECT_EQ(strip_colours(web::request_log_line(home)), "15:04:06 | 200 |     412.345µs | 127.0.0.1 | GET | / | -\n");

    const RequestLogFields missing{.time = "15:04:06", .status = 404, .latency = 23456ns, .ip = "127.0.0.1",
                                   .method = "GET", .path = "/x", .error = "Cannot GET /x"};
    EXPECT_EQ(web::request_log_line(missing), "15:04:06 | \x1b[93m404\x1b[0m |      23.456µs | 127.0.0.1 | "
                                              "\x1b[96mGET\x1b[0m | /x | \x1b[91mCannot GET /x\x1b[0m\n");
}

TEST(RequestLogLine, ColoursStatusByClassAndMethodByName) {
    struct StatusCase {
        int status;
        std::string_view field;
    };
    // Codes from 200 to 299, the 300s and the 400s each get a colour. Below 200 and from 500 up
    // share another. Statuses are padded to three digits, as "  7", and 1000 keeps all four.
    const StatusCase statuses[] = {
        {199, "\x1b[91m199\x1b[0m"}, {200, "\x1b[92m200\x1b[0m"}, {299, "\x1b[92m299\x1b[0m"},
        {304, "\x1b[94m304\x1b[0m"}, {400, "\x1b[93m400\x1b[0m"}, {499, "\x1b[93m499\x1b[0m"},
        {500, "\x1b[91m500\x1b[0m"}, {7, "\x1b[91m  7\x1b[0m"},   {1000, "\x1b[91m1000\x1b[0m"},
    };
    for (const StatusCase& c : statuses) {
        // "00:00:00 | " is 11 characters, so the status field starts at offset 11.
        const std::string line = web::request_log_line({.time = "00:00:00", .status = c.status});
        EXPECT_EQ(line.substr(11, c.field.size()), c.field) << c.status;
    }

    struct MethodCase {
        std::string_view method;
        std::string_view colour;
    };
    // TRACE and CONNECT get the reset code as their colour, unlike the named methods.
    const MethodCase methods[] = {
        {"GET", "\x1b[96m"},    {"HEAD", "\x1b[95m"}, {"POST", "\x1b[92m"},    {"PUT", "\x1b[93m"},
        {"DELETE", "\x1b[91m"}, {"PATCH", "\x1b[97m"}, {"OPTIONS", "\x1b[94m"}, {"TRACE", "\x1b[0m"},
        {"CONNECT", "\x1b[0m"},
    };
    for (const MethodCase& c : methods) {
        const std::string line = web::request_log_line({.time = "00:00:00", .method = c.method, .path = "/p"});
        EXPECT_NE(line.find(" | " + std::string(c.colour) + std::string(c.method) + "\x1b[0m | /p | -\n"),
                  std::string::npos)
            << c.method;
    }
}

}  // namespace
