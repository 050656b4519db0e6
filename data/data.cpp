#include "data/data.hpp"

#include <bit>
#include <cstdint>

namespace data {
namespace {

constexpr double start = 0.0;
constexpr double step = std::bit_cast<double>(0x3fb999999999999aULL);  // 0.1
constexpr double bound = 10.0;

// The Cephes sine's constants, by their bits: each reads back only as this very double.
constexpr double four_over_pi = std::bit_cast<double>(0x3ff45f306dc9c883ULL);
constexpr double p1 = std::bit_cast<double>(0x3fe921fb40000000ULL);  // π/4 in three parts
constexpr double p2 = std::bit_cast<double>(0x3e64442d00000000ULL);
constexpr double p3 = std::bit_cast<double>(0x3ce8469898cc5170ULL);
constexpr double sine_coefficients[] = {
    std::bit_cast<double>(0x3de5d8fd1fd19ccdULL), std::bit_cast<double>(0xbe5ae5e5a9291f5dULL),
    std::bit_cast<double>(0x3ec71de3567d48a1ULL), std::bit_cast<double>(0xbf2a01a019bfdf03ULL),
    std::bit_cast<double>(0x3f8111111110f7d0ULL), std::bit_cast<double>(0xbfc5555555555548ULL),
};
constexpr double cosine_coefficients[] = {
    std::bit_cast<double>(0xbda8fa49a0861a9bULL), std::bit_cast<double>(0x3e21ee9d7b4e3f05ULL),
    std::bit_cast<double>(0xbe927e4f7eac4bc6ULL), std::bit_cast<double>(0x3efa01a019c844f5ULL),
    std::bit_cast<double>(0xbf56c16c16c14f91ULL), std::bit_cast<double>(0x3fa555555555554bULL),
};

// Below 2^29 the octant fits the reduction by three parts; the table stays far below.
static_assert(bound < 0x1p29);

/// ((((c0 × z + c1) × z + c2) × z + c3) × z + c4) × z + c5, by Horner's rule.
double polynomial(const double (&c)[6], double z) {
    double sum = c[0];
    for (int i = 1; i < 6; ++i) sum = sum * z + c[i];
    return sum;
}

/// The Cephes double-precision sine for |x| < 2^29, one rounded operation at a time: the
/// build forbids fused multiply-add (-ffp-contract=off), which would change rows 55 and 86.
double sine(double x) {
    if (x == 0.0) return x;
    bool negative = x < 0;
    const double a = negative ? -x : x;

    auto j = static_cast<std::int64_t>(a * four_over_pi);  // the octant, truncated
    double y = static_cast<double>(j);
    if (j & 1) {  // odd octants round up to the next even one
        j += 1;
        y += 1.0;
    }
    const double z = ((a - y * p1) - y * p2) - y * p3;
    j &= 7;
    if (j > 3) {
        negative = !negative;
        j -= 4;
    }
    const double zz = z * z;
    const double r = (j == 1 || j == 2) ? (1.0 - 0.5 * zz) + polynomial(cosine_coefficients, zz) * (zz * zz)
                                        : (z * zz) * polynomial(sine_coefficients, zz) + z;
    return negative ? -r : r;
}

std::vector<data_t> table;

/// Fills the table: x from 0 by repeated addition of 0.1 (not k × 0.1) while below 10.
void init() {
    for (double x = start; bound > x; x = x + step) table.push_back({x, sine(x)});
}

// During program initialisation, before main; `table` is constant-initialised, so it exists by then.
[[maybe_unused]] const bool initialised = (init(), true);

}  // namespace

const std::vector<data_t>& Get() { return table; }

}  // namespace data
