/*
 * Checks that write_body hands a writer the body storage and keeps the result only when the writer
 * returns true, and that clear keeps that storage for the next write.
 */
#include "web/http/response.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using web::http::Response;

constexpr std::string_view constant = "embedded bytes";

/// A body written in place, long enough to move the storage it grows in.
bool write_page(std::string& out) {
    out.append(5000, 'p');
    return true;
}

// Appends before failing, so the test sees whether partly written bytes leak into the body.
bool write_half_and_fail(std::string& out) {
    out.append(5000, 'x');
    return false;
}

TEST(ResponseBody, WrittenInPlaceReplacesTheBodyOnlyWhenTheWriteSucceeds) {
    struct Case {
        std::string_view name;
        void (*before)(Response&);
        std::string_view earlier;  ///< the body before the write
    };
    const Case cases[] = {
        {"no body", [](Response&) {}, ""},
        {"a copied body", [](Response& r) { r.set_body("copied"); }, "copied"},
        {"a constant body", [](Response& r) { r.set_constant_body(constant); }, constant},
    };
    for (const Case& c : cases) {
        Response failed;
        c.before(failed);
        EXPECT_FALSE(failed.write_body(write_half_and_fail)) << c.name;
        EXPECT_EQ(failed.body(), c.earlier) << c.name;

        Response written;
        c.before(written);
        EXPECT_TRUE(written.write_body(write_page)) << c.name;
        EXPECT_EQ(written.body(), std::string(5000, 'p')) << c.name;
        // A successful write leaves the body owned, even where it replaced a constant body.
        EXPECT_FALSE(written.body_is_constant()) << c.name;
    }
}

TEST(ResponseBody, KeepsItsStorageFromOneRequestToTheNext) {
    Response response;
    ASSERT_TRUE(response.write_body(write_page));
    const char* storage = response.body().data();
    response.clear();
    ASSERT_TRUE(response.write_body(write_page));
    // Equal data pointers show that clear kept the 5000-byte storage instead of releasing it.
    EXPECT_EQ(response.body().data(), storage);
}

}  // namespace
