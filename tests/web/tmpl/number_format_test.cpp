#include "web/tmpl/number_format.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using web::tmpl::append_fixed;
using web::tmpl::append_integer;
using web::tmpl::append_shortest;

std::string fixed(double value, int decimals) {
    std::string out;
    append_fixed(out, value, decimals);
    return out;
}

std::string shortest(double value) {
    std::string out;
    append_shortest(out, value);
    return out;
}

/// The C library's "%.*f", which glibc rounds exactly from the binary value.
std::string reference(double value, int decimals) {
    char text[512];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

TEST(FixedFormat, MatchesTheCLibraryOnRandomDoubles) {
    std::mt19937_64 random(20240601);
    std::uniform_real_distribution<double> small(-20.0, 20.0);
    std::uniform_int_distribution<int> decimals(0, 25);
    for (int i = 0; i < 200000; ++i) {
        // Any bit pattern (every exponent, subnormals), and values near the table's.
        const double any = std::bit_cast<double>(random());
        const double near = small(random);
        const int d = decimals(random);
        if (std::isfinite(any)) {
            ASSERT_EQ(fixed(any, d), reference(any, d)) << std::hexfloat << any << " " << d;
        }
        ASSERT_EQ(fixed(near, d), reference(near, d)) << std::hexfloat << near << " " << d;
    }
}

TEST(FixedFormat, MatchesTheCLibraryAtAndNearExactTies) {
    // Sixteenths have exact ties with three decimals (0.0625), eighths with two (0.125),
    // halves with none (2.5); their neighbours lie a hair off them, where one double
    // multiplication cannot decide.
    for (int j = -20000; j <= 20000; ++j) {
        const double tie = j / 16.0;
        for (double value : {tie, std::nextafter(tie, -1e9), std::nextafter(tie, 1e9)})
            for (int decimals : {0, 1, 2, 3})
                ASSERT_EQ(fixed(value, decimals), reference(value, decimals)) << std::hexfloat << value << " " << decimals;
    }
}

TEST(FixedFormat, RoundsExactTiesToEvenAndKeepsTheSign) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {0.125, 2, "0.12"},         {0.375, 2, "0.38"},      {2.5, 0, "2"},          {3.5, 0, "4"},
        {0.5, 0, "0"},              {-0.0004, 3, "-0.000"},  {-0.0, 1, "-0.0"},      {0.0, 3, "0.000"},
        {0.9999999999999999, 1, "1.0"}, {9.99999999999998, 1, "10.0"}, {0.9995736030415051, 3, "1.000"},
        {0.1, 3, "0.100"},          {0.042, 3, "0.042"},
        {std::nextafter(0.125, 1.0), 2, "0.13"}, {std::nextafter(0.125, 0.0), 2, "0.12"},  // a hair off a tie
        {2.675, 2, "2.67"},         {1.005, 2, "1.00"},  // just below the tie that their decimals suggest
        {0.15, 1, "0.1"},           {0.45, 1, "0.5"},    // a hair off a tie, which their product rounds onto
        {0.1235, 3, "0.123"},       {0.0025, 3, "0.003"},
        {-1.0, 3, "-1.000"},
        {9.95, 1, "9.9"},           {std::nextafter(9.95, 10.0), 1, "10.0"},  // one digit before the point, or two
        {-9.9995, 3, "-9.999"},     {std::nextafter(-9.9995, -10.0), 3, "-10.000"},
        {5e-324, 3, "0.000"},       {-5e-324, 3, "-0.000"},  {0.1, 30, "0.100000000000000005551115123126"},
    };
    for (const Case& c : cases) EXPECT_EQ(fixed(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
    EXPECT_EQ(fixed(1e300, 1), reference(1e300, 1));  // beyond 2^53: the general path
    EXPECT_EQ(fixed(-std::numeric_limits<double>::max(), 0), reference(-std::numeric_limits<double>::max(), 0));
}

TEST(FixedFormat, WritesAPointWhateverTheLocale) {
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale on this machine";
    const std::string text = fixed(0.5, 1);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(text, "0.5");
}

TEST(ShortestFormat, LaysOutDigitsByMagnitude) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {0.1, "0.1"},
        {-0.5, "-0.5"},
        {100.0, "100"},
        {123.456, "123.456"},
        {1.0, "1"},  // one digit before the point: nothing after it, or up to sixteen
        {-7.0, "-7"},
        {std::nextafter(10.0, 0.0), "9.999999999999998"},
        {0.30000000000000004, "0.30000000000000004"},
        {1e-6, "0.000001"},
        {9.99e-7, "9.99e-7"},
        {1e-7, "1e-7"},
        {-1.5e-7, "-1.5e-7"},
        {1e20, "100000000000000000000"},
        {123456789012345680000.0, "123456789012345680000"},
        {1234567890123456.8, "1234567890123456.8"},
        {0.0000012345678901234567, "0.0000012345678901234567"},
        {std::nextafter(1e21, 0.0), "999999999999999900000"},
        {1e21, "1e+21"},
        {1.5e300, "1.5e+300"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {0x1p53, "9007199254740992"},
        {0x1p64, "18446744073709552000"},
        // The common case and its edges: from 10^-6 to below 10, the nearest integer of the
        // scale (17 digits, or 16 with a zero to write), or its multiple of ten with one
        // trailing zero; a multiple of 100 and a first digit past 10^0 go the general way.
        {0.9999999999999999, "0.9999999999999999"},
        {-0.5646424733950354, "-0.5646424733950354"},
        {0.2955202066613396, "0.2955202066613396"},
        {2.400000000000001, "2.400000000000001"},
        {0.644217687237691, "0.644217687237691"},
        {0.009999999999999998, "0.009999999999999998"},
        {0.000001234567890123456, "0.000001234567890123456"},
        {1.1, "1.1"},
        {10.000000000000002, "10.000000000000002"},
        {1125899906842624.25, "1125899906842624.2"},  // halfway between two shortest: the even one
        {1125899906842624.75, "1125899906842624.8"},
        // A bound on a decimal with a digit less, open for an odd significand, closed for
        // an even one; exact scaled values. The one-product way leaves them to the exact one.
        {18014398509481988.0, "18014398509481988"},
        {18014398509481992.0, "18014398509481990"},
        {3.0, "3"},
        {0.375, "0.375"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "-nan"},
    };
    for (const Case& c : cases) EXPECT_EQ(shortest(c.value), c.text) << std::hexfloat << c.value;
}

/// What `append_shortest` writes, from the shortest scientific form of std::to_chars,
/// "1.25e-07", laid out by magnitude.
std::string laid_out_to_chars(double value) {
    if (value == 0) return "0";
    char text[64];
    const std::string scientific(text, std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr);
    if (!std::isfinite(value)) return scientific;
    const std::string sign = value < 0 ? "-" : "";
    const std::size_t e = scientific.find('e');
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    const std::string mantissa = scientific.substr(sign.size(), e - sign.size());  // "1.25"
    const double magnitude = std::fabs(value);
    if (magnitude < 1e-6 || magnitude >= 1e21)
        return sign + mantissa + (exponent < 0 ? "e-" : "e+") + std::to_string(std::abs(exponent));
    std::string digits = mantissa;
    if (digits.size() > 1) digits.erase(1, 1);  // the point
    if (exponent < 0) return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) return sign + digits + std::string(whole - digits.size(), '0');
    return sign + digits.substr(0, whole) + "." + digits.substr(whole);
}

TEST(ShortestFormat, MatchesToCharsLaidOutOverEveryExponent) {
    std::vector<double> values = {
        5e-324, 0x1p-1022, std::nextafter(0x1p-1022, 0.0), std::numeric_limits<double>::max(),
        0x1p53 - 1, 0x1p53 + 2, 0x1p63, 1e16, 1e17, 1e22, 1e23,
    };
    // Powers of ten and their neighbours, the 1e-6 and 1e21 bounds among them.
    for (int e = -323; e <= 308; ++e) {
        const double power = std::strtod(("1e" + std::to_string(e)).c_str(), nullptr);
        values.insert(values.end(), {power, std::nextafter(power, 0.0), std::nextafter(power, std::numeric_limits<double>::infinity())});
    }
    // Every biased exponent with its smallest, largest and a random significand: the powers
    // of two among them have a nearer lower neighbour.
    std::mt19937_64 random(20240607);
    for (std::uint64_t exponent = 0; exponent < 0x7ff; ++exponent)
        for (std::uint64_t significand : {std::uint64_t{0}, std::uint64_t{1}, (std::uint64_t{1} << 52) - 1, random() >> 12})
            values.push_back(std::bit_cast<double>(exponent << 52 | significand));
    for (int i = 0; i < 100000; ++i) values.push_back(std::bit_cast<double>(random()));

    for (double value : values) {
        ASSERT_EQ(shortest(value), laid_out_to_chars(value)) << std::hexfloat << value;
        ASSERT_EQ(shortest(-value), laid_out_to_chars(-value)) << std::hexfloat << -value;
    }
}

TEST(ShortestFormat, ReadsBackAsTheSameDoubleAndAgreesWithToChars) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 400000; ++i) {
        // Any bit pattern, and as many values of the magnitudes that pages show.
        const double value = i % 2 == 0 ? std::bit_cast<double>(random())
                                        : std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 80));
        if (!std::isfinite(value)) continue;
        const std::string text = shortest(value);
        char* end = nullptr;
        ASSERT_EQ(std::strtod(text.c_str(), &end), value) << text;
        ASSERT_EQ(end, text.c_str() + text.size()) << text;
        const double magnitude = std::fabs(value);
        ASSERT_EQ(text.find('e') != std::string::npos, value != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) << text;
        // Below 2^53 the shortest fixed form of to_chars is the same text; above it, to_chars
        // writes an integer's exact digits where we write zeros after the shortest ones.
        if (magnitude >= 1e-6 && magnitude < 0x1p53) {
            char reference[64];
            char* stop = std::to_chars(reference, reference + sizeof reference, value, std::chars_format::fixed).ptr;
            ASSERT_EQ(text, std::string(reference, stop));
        }
    }
}

TEST(IntegerFormat, WritesDigitsAndSign) {
    for (auto [value, text] : {std::pair<std::int64_t, const char*>{0, "0"}, {9, "9"}, {10, "10"}, {99, "99"},
                               {100, "100"}, {-7, "-7"},
                               {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"}}) {
        std::string out;
        append_integer(out, value);
        EXPECT_EQ(out, text);
    }
}

}  // namespace
