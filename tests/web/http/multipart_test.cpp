/*
 * Tests the form helpers. check_form judges the structure of a multipart body against the boundary
 * "xyz", giving no failure for a well-formed body and a Failure kind otherwise. form_boundary
 * picks the boundary out of a request's headers. Each form case pairs a body with its expected
 * outcome and runs as its own named test.
 */
#include "web/http/multipart.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/case_name.hpp"

namespace {

using web::http::Failure;

struct FormCase {
    const char* name;
    std::string body;
    std::optional<Failure> failure;
};

// A boundary counts only at the start of a line, so "v--xyz" inside content is data. Text before
// the first boundary and after the closing "--xyz--" is ignored. Spaces and tabs may follow a
// boundary, but other bytes there fail.
const FormCase form_cases[] = {
    {"two parts", "--xyz\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--xyz\r\n"
                  "Content-Disposition: form-data; name=\"b\"\r\n\r\nline\r\nline\r\n--xyz--\r\n", std::nullopt},
    {"preamble and epilogue", "ignored\r\n--xyz\r\nA: b\r\n\r\nv\r\n--xyz--epilogue", std::nullopt},
    {"boundary inside content is not one", "--xyz\r\nA: b\r\n\r\nv--xyz\r\n--xyz--", std::nullopt},
    {"padding after boundary", "--xyz \t\r\nA: b\r\n\r\nv\r\n--xyz--", std::nullopt},
    {"no parts at all", "--xyz--", std::nullopt},
    {"empty body", "", Failure::form_no_boundary},
    {"other boundary", "--abc\r\nA: b\r\n\r\nv\r\n--abc--", Failure::form_no_boundary},
    {"junk after boundary", "--xyzjunk\r\nA: b\r\n\r\nv\r\n--xyz--", Failure::form_boundary_line},
    {"header without colon", "--xyz\r\nbroken\r\n\r\nv\r\n--xyz--", Failure::form_part_header},
    {"no closing boundary", "--xyz\r\nA: b\r\n\r\nv\r\n", Failure::form_unterminated},
    {"headers never end", "--xyz\r\nA: b\r\n", Failure::form_unterminated},
    {"ends after a boundary", "--xyz", Failure::form_unterminated},
};

class Form : public testing::TestWithParam<FormCase> {};

TEST_P(Form, ChecksTheStructure) { EXPECT_EQ(web::http::check_form(GetParam().body, "xyz"), GetParam().failure); }

INSTANTIATE_TEST_SUITE_P(Cases, Form, testing::ValuesIn(form_cases), support::case_name);

// Builds a request that holds only the given headers and returns its boundary as a string.
std::optional<std::string> boundary_of(std::vector<web::http::Header> headers) {
    web::http::Request request;
    request.headers = std::move(headers);
    const auto boundary = web::http::form_boundary(request);
    return boundary ? std::optional<std::string>(*boundary) : std::nullopt;
}

TEST(FormBoundary, ComesFromTheContentTypeOfAnUnencodedForm) {
    EXPECT_EQ(boundary_of({{"Content-Type", "multipart/form-data; boundary=xyz"}}), "xyz");
    // Type and parameter names match in any case, other parameters may come first, and a quoted
    // boundary loses its quotes.
    EXPECT_EQ(boundary_of({{"Content-Type", "Multipart/Form-Data;charset=utf-8; Boundary=\"a b\""}}), "a b");
    EXPECT_EQ(boundary_of({{"Content-Type", "multipart/form-data"}}), std::nullopt);
    // An empty boundary, another multipart type, or a gzip Content-Encoding gives no boundary.
    EXPECT_EQ(boundary_of({{"Content-Type", "multipart/form-data; boundary="}}), std::nullopt);
    EXPECT_EQ(boundary_of({{"Content-Type", "multipart/mixed; boundary=xyz"}}), std::nullopt);
    EXPECT_EQ(boundary_of({{"Content-Type", "multipart/form-data; boundary=xyz"}, {"Content-Encoding", "gzip"}}),
              std::nullopt);
}

}  // namespace
