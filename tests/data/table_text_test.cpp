// The sine table's numbers as the pages write them: in fixed point on the home page, as
// the shortest text that reads back on the plot page.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "data/data.hpp"
#include "web/tmpl/number_format.hpp"

namespace {

TEST(TableText, FixedPointMatchesTheCLibraryOnEveryRow) {
    for (const data::data_t& row : data::Get())
        for (double value : row)
            for (int decimals : {0, 1, 3, 6, 17}) {
                std::string text;
                web::tmpl::append_fixed(text, value, decimals);
                char reference[512];  // glibc rounds "%.*f" exactly from the binary value
                std::snprintf(reference, sizeof reference, "%.*f", decimals, value);
                ASSERT_EQ(text, reference) << value << " with " << decimals;
            }
}

TEST(TableText, ShortestAsThePlotPageShowsIt) {
    auto shortest = [](double value) {
        std::string out;
        web::tmpl::append_shortest(out, value);
        return out;
    };
    const auto& table = data::Get();
    EXPECT_EQ(shortest(table[1][1]), "0.09983341664682815");
    EXPECT_EQ(shortest(table[30][0]), "3.0000000000000013");
    EXPECT_EQ(shortest(table[63][1]), "0.016813900484343496");
    EXPECT_EQ(shortest(table[100][0]), "9.99999999999998");
}

}  // namespace
