/*
 * Pins the sine table bit for bit: chosen rows against stored values, the 25 rows where the Cephes
 * sine is one unit in the last place from the library's, x as repeated addition of 0.1, and Get
 * handing out one vector. All checks compare with ==, so any change in rounding, such as fused
 * multiply-add, makes them fail.
 */
#include "data/data.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace {

// Formats one double with a printf format into a 64-byte buffer; snprintf truncates anything
// longer, which the formats used here never reach.
std::string printed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

/// Each double is written as its shortest round-trip decimal, so == compares every bit.
struct Row {
    int index;
    double x, sine;
};

TEST(SineTable, HoldsTheRowsThatPinDownEveryBit) {
    const Row rows[] = {
        {1, 0.1, 0.09983341664682815},
        {3, 0.30000000000000004, 0.2955202066613396},
        {55, 5.4999999999999964, -0.7055403255703945},  // sine branch: changes under fusion
        {86, 8.599999999999985, 0.734397097874123},     // cosine branch: changes under fusion
        {100, 9.99999999999998, -0.5440211108893535},
    };
    const auto& table = data::Get();
    for (const Row& r : rows) {
        // table.at throws instead of reading past the end if the table ever holds fewer rows than
        // an index asks for.
        EXPECT_EQ(table.at(r.index)[0], r.x) << "row " << r.index;
        EXPECT_EQ(table.at(r.index)[1], r.sine) << "row " << r.index;
    }
}

// These 25 rows are one unit in the last place off the correctly rounded sine; every
// other row equals it.
TEST(SineTable, DiffersFromTheLibrarySineInExactlyTheTwentyFiveCephesRows) {
    // Keyed by row index so the loop below finds each Cephes row with one lookup; a repeated index
    // would keep only its last entry.
    const std::map<int, Row> cephes_rows = [] {
        const Row rows[] = {
            {8, 0.7999999999999999, 0.7173560908995228},    {12, 1.2, 0.9320390859672264},
            {14, 1.4000000000000001, 0.9854497299884601},   {20, 2.0000000000000004, 0.9092974268256816},
            {21, 2.1000000000000005, 0.8632093666488736},   {24, 2.400000000000001, 0.6754631805511504},
            {30, 3.0000000000000013, 0.14112000805986588},  {32, 3.2000000000000015, -0.05837414342758141},
            {41, 4.100000000000001, -0.8182771110644113},   {42, 4.200000000000001, -0.8715757724135885},
            {46, 4.6, -0.9936910036334645},                 {47, 4.699999999999999, -0.9999232575641009},
            {49, 4.899999999999999, -0.9824526126243327},   {50, 4.999999999999998, -0.9589242746631389},
            {51, 5.099999999999998, -0.925814682327733},    {52, 5.1999999999999975, -0.8834546557201544},
            {53, 5.299999999999997, -0.8322674422239028},   {78, 7.799999999999988, 0.9985433453746044},
            {81, 8.099999999999987, 0.9698898108450893},    {85, 8.499999999999986, 0.7984871126234989},
            {88, 8.799999999999985, 0.5849171928917746},    {93, 9.299999999999983, 0.12445442350707932},
            {95, 9.499999999999982, -0.0751511204617916},   {96, 9.599999999999982, -0.17432678122296216},
            {97, 9.699999999999982, -0.2717606264109253},
        };
        std::map<int, Row> by_index;
        for (const Row& r : rows) by_index[r.index] = r;
        return by_index;
    }();
    const auto& table = data::Get();
    ASSERT_EQ(table.size(), 101u);
    for (int k = 0; k < 101; ++k) {
        const double x = table[k][0], sine = table[k][1];
        const double correctly_rounded = std::sin(x);  // glibc's sine is correctly rounded here
        if (auto it = cephes_rows.find(k); it != cephes_rows.end()) {
            EXPECT_EQ(x, it->second.x) << "row " << k;
            EXPECT_EQ(sine, it->second.sine) << "row " << k;
            // For two doubles of the same sign, the difference of their bit patterns as integers
            // counts the steps between them, so 1 means they are adjacent doubles.
            EXPECT_EQ(std::abs(std::bit_cast<std::int64_t>(sine) - std::bit_cast<std::int64_t>(correctly_rounded)), 1)
                << "row " << k;
        } else {
            // Every row not listed must match the library sine exactly, so a new differing row
            // fails here.
            EXPECT_EQ(sine, correctly_rounded) << "row " << k;
        }
        // Only the last bits differ: the home page's three decimals never show it.
        EXPECT_EQ(printed("%.3f", sine), printed("%.3f", correctly_rounded)) << "row " << k;
    }
}

// x is 0.1 added k times, rounded after each addition: neither k × 0.1 nor k tenths.
TEST(SineTable, AdvancesXByRepeatedAdditionBelowTen) {
    const struct {
        int index;
        double x;
    } telling[] = {{3, 0.30000000000000004}, {8, 0.7999999999999999}, {10, 0.9999999999999999},
                   {20, 2.0000000000000004}, {30, 3.0000000000000013}, {50, 4.999999999999998},
                   {60, 5.999999999999995},  {100, 9.99999999999998}};
    const auto& table = data::Get();
    ASSERT_EQ(table.size(), 101u);
    for (const auto& t : telling) EXPECT_EQ(table[t.index][0], t.x) << "row " << t.index;

    // Positive zero has all bits zero; sine returns a zero argument unchanged, so row 0's sine is
    // positive zero too.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(table[0][0]), 0u) << "row 0 is positive zero";
    EXPECT_EQ(std::bit_cast<std::uint64_t>(table[0][1]), 0u);
    for (int k = 0; k < 101; ++k) {
        EXPECT_LT(table[k][0], 10.0) << "row " << k;
        if (k > 0) {
            // Each addition must move x forward, so the rows stay strictly increasing.
            EXPECT_GT(table[k][0], table[k - 1][0]) << "row " << k;
        }
        // Rounded to one decimal each x still reads as k tenths: row 100's 9.99999999999998 prints
        // as 10.0, the same as 100 / 10.0.
        EXPECT_EQ(printed("%.1f", table[k][0]), printed("%.1f", k / 10.0)) << "row " << k;
    }
}

TEST(SineTable, GetHandsOutTheSameStorageEachTime) {
    const auto& first = data::Get();
    const auto& second = data::Get();
    // Both calls must return the same vector, by address and by storage, so callers that hold a
    // span over it see no copy.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.data(), second.data());
}

}  // namespace
